// A real window for the end-to-end goods receipt test: the receipt drawer over a qelbo.db file.
//   e2e_receipt_window init <db>            creates the file with every migration and quits
//   e2e_receipt_window <db> <user id>       opens the drawer; prints "ready post=X,Y" (the screen
//                                           point of "Провести приход"), "lines=N" whenever the
//                                           delivery changes, "quick-add" when the dialog opens and
//                                           "posted N" before it quits; gives up after 60 seconds.

#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/button.h"
#include "gui/receipt/receipt_drawer.h"
#include "gui/receipt/receipt_lines_model.h"
#include "gui/scanning/scan_input.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    if (qstrcmp(argv[1], "init") == 0) {
        HostDatabase::open(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const qint64 userId = QByteArray(argv[2]).toLongLong();
    Storage storage([path] { return HostDatabase::open(path); });

    QWidget window;
    window.setWindowTitle(QStringLiteral("qelbo-e2e-receipt"));
    window.resize(1280, 800);
    window.show();
    auto *drawer = new ReceiptDrawer(&storage, &window, userId);
    ReceiptLinesModel *lines = drawer->lines();
    auto report = [lines] {
        QStringList parts;
        for (const ReceiptDraftLine &line : lines->lines())
            parts << line.qty;
        say(QStringLiteral("lines=%1 qty=%2").arg(lines->rowCount()).arg(parts.join(u',')));
    };
    QObject::connect(lines, &QAbstractItemModel::rowsInserted, report);
    QObject::connect(lines, &QAbstractItemModel::dataChanged, report);
    QObject::connect(drawer->scanInput(), &ScanInput::codeEntered, &window, [drawer] {
        QTimer::singleShot(0, drawer, [drawer] {
            if (drawer->quickAddDialog())
                say(QStringLiteral("quick-add"));
        });
    });
    QObject::connect(drawer, &ReceiptDrawer::posted, &app, [&app](qint64 id) {
        say(QStringLiteral("posted %1").arg(id));
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    drawer->open();
    window.activateWindow();
    QTimer::singleShot(500, &window, [&window, drawer] {
        window.activateWindow();
        drawer->scanInput()->focus();
        const QPoint post = drawer->postButton()->mapToGlobal(drawer->postButton()->rect().center());
        say(QStringLiteral("ready post=%1,%2").arg(post.x()).arg(post.y()));
    });
    QTimer::singleShot(60000, &app, [&app] {
        say(QStringLiteral("timeout"));
        app.exit(1);
    });
    return app.exec();
}
