// The cash desk as a scanner meets it, offscreen, over a real catalogue file: different codes
// scanned one after another into a growing cart, each as a burst of key presses and Enter sent
// through the window. Timed from the moment the barcode lookup's answer reaches the user-interface
// thread until the new line has been laid out and painted; the lookup itself is reported beside it.
// Once with the focus in the scan field (the field takes the burst itself) and once with the focus in
// a line's quantity box (the window-wide scan listener takes it out again and hands the code over).
// Between two scans the event loop idles for 150 ms, as it does between a cashier's scans. The scan
// field's run goes on to a 200-line cart and sets the first five lines against the last five.
//
// bench_pos_page [variants]   (120 000 by default)
#include "sample_stock.h"

#include "bench_timing.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/cart_line_row.h"
#include "gui/pos/pos_page.h"
#include "gui/scanning/scan_input.h"
#include "gui/shell/page_context.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchTiming::threadCpuMs;

// The storage thread's answers arrive as calls queued to the Storage object: the first one after the
// burst is the lookup's.
class AnswerClock : public QObject {
public:
    explicit AnswerClock(const QElapsedTimer &timer)
        : m_timer(timer)
    { }
    double at = -1;
    double cpuAt = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && at < 0) {
            at = double(m_timer.nsecsElapsed()) / 1e6;
            cpuAt = threadCpuMs();
        }
        return false;
    }

private:
    const QElapsedTimer &m_timer;
};

void windowKey(QWidget *window, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window->windowHandle(), &release);
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms.back() };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // One log line per added line would time the terminal, not the desk.
    QLoggingCategory::setFilterRules(u"qelbo.pos.info=false\nqelbo.scan.info=false"_s);
    const int variants = argc > 1 ? QByteArray(argv[1]).toInt() : 120000;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"qelbo.db"_s);
    const QStringList barcodes = sample::buildStock(path, variants);
    std::printf("%d variants\n", variants);

    Theme::instance();
    Storage storage([path] { return HostDatabase::open(path, {}); });
    PageContext context;
    context.storage = &storage;
    context.session.user.role = u"cashier"_s;

    // The scan field's run grows the cart to 200 lines, to show that a line costs the same in a long cart.
    constexpr int kLongCart = 200;
    constexpr int kQtyBoxLines = 30;
    for (const bool fromQtyBox : { false, true }) {
        const int kLines = fromQtyBox ? kQtyBoxLines : kLongCart;
        QWidget window;
        window.setProperty("themeRole", u"window"_s);
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        auto *page = new PosPage(context, &window);
        layout->addWidget(page);
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
        page->scanInput()->focus();
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        AnswerClock answer(timer);
        storage.installEventFilter(&answer);
        std::vector<double> lookup, shown, shownCpu, added;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        giveUp.setInterval(10000);
        for (int line = 0; line < kLines; ++line) {
            // A cashier's pace: the next code comes a good while after the last line was shown.
            {
                QEventLoop idle;
                QTimer::singleShot(150, &idle, &QEventLoop::quit);
                idle.exec();
            }
            if (fromQtyBox && page->editedLine() >= 0)
                page->lineEditor()->stepper()->lineEdit()->setFocus();
            else
                page->scanInput()->focus();
            QCoreApplication::processEvents();
            const QString &code = barcodes.at(line * (barcodes.size() / kLines));
            answer.at = -1;
            timer.start();
            for (const QChar c : code)
                windowKey(&window, int(c.unicode()), QString(c));
            windowKey(&window, Qt::Key_Return, u"\r"_s);
            // A burst the desk did not take as a scan (a machine too loaded to type it fast) never
            // makes a line; the run stops instead of waiting for ever.
            giveUp.start();
            while (page->cart().size() <= line) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (!giveUp.isActive()) {
                    std::fprintf(stderr, "the scan of %s never reached the cart\n", qPrintable(code));
                    return 1;
                }
            }
            giveUp.stop();
            added.push_back(double(timer.nsecsElapsed()) / 1e6 - answer.at);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const double end = double(timer.nsecsElapsed()) / 1e6;
            lookup.push_back(answer.at);
            shown.push_back(end - answer.at);
            shownCpu.push_back(threadCpuMs() - answer.cpuAt);
        }
        storage.removeEventFilter(&answer);
        const Figures l = summarise(lookup);
        const Figures s = summarise(shown);
        const Figures c = summarise(shownCpu);
        const Figures a = summarise(added);
        std::printf("%-26s lookup answered after median %6.2f ms (worst %6.2f); line shown %6.2f ms after "
                    "the answer, worst %6.2f (cpu %6.2f, worst %6.2f), of it in the cart %6.2f; "
                    "the last line %6.2f\n",
            fromQtyBox ? "burst in a quantity box:" : "burst in the scan field:", l.median, l.worst, s.median,
            s.worst, c.median, c.worst, a.median, shown.back());
        benchTiming::target(fromQtyBox ? "scan in a quantity box until its line is painted"
                                       : "scan in the scan field until its line is painted",
            s.median, 5, "ms", c.median);
        if (!fromQtyBox) {
            // Lines 1-5 of a short cart against lines 196-200 of a long one: flat means within 1.5 times.
            const Figures small = summarise({ shown.begin(), shown.begin() + 5 });
            const Figures large = summarise({ shown.end() - 5, shown.end() });
            benchTiming::target("line shown after the answer, 5-line cart", small.median, 5);
            benchTiming::target("line shown after the answer, 200-line cart", large.median, 5);
            benchTiming::target("200-line cart against 5-line cart", large.median / small.median, 1.5, "x");
        }
        delete page;
    }
    return 0;
}
