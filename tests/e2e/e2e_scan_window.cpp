// A real window for the end-to-end scanner test: a quantity box with the focus and a window-wide scan
// listener ("listener"), or a focused scan field handing over every code ("field"). It prints what it
// caught and the quantity box's text, then quits; without a scan it gives up after ten seconds.

#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("listener");

    QWidget window;
    window.setWindowTitle(QStringLiteral("qelbo-e2e-scan"));
    window.resize(480, 200);
    auto *layout = new QVBoxLayout(&window);
    auto *input = new ScanInput(nullptr, ScanInput::Mode::CodeOnly, &window);
    layout->addWidget(input);
    auto *qty = new QLineEdit(QStringLiteral("5"), &window);
    layout->addWidget(qty);

    auto report = [&](const QString &code) {
        std::printf("code=%s qty=%s\n", code.toUtf8().constData(), qty->text().toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    if (mode == QLatin1String("field"))
        QObject::connect(input, &ScanInput::codeEntered, report);
    else
        QObject::connect(new ScanListener(&window), &ScanListener::codeScanned, report);

    window.show();
    window.activateWindow();
    QTimer::singleShot(200, &window, [&] {
        window.activateWindow();
        if (mode == QLatin1String("field"))
            input->focus();
        else
            qty->setFocus();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(10000, &app, [&] {
        std::printf("timeout qty=%s\n", qty->text().toUtf8().constData());
        std::fflush(stdout);
        app.exit(1);
    });
    return app.exec();
}
