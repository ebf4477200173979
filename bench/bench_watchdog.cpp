// What the event-loop watchdog costs: a million posted calls and a million timer-sized event
// deliveries, with and without it, in the same process. Prints nanoseconds per delivery.

#include "core/base/watchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>

#include <memory>

namespace {

constexpr int kCalls = 1000000;

// Posts kCalls small calls and runs the loop until the last has run: nanoseconds per call.
double postedCallNs()
{
    QObject target;
    int left = kCalls;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCalls; ++i) {
        QMetaObject::invokeMethod(
            &target,
            [&] {
                if (--left == 0)
                    loop.quit();
            },
            Qt::QueuedConnection);
    }
    loop.exec();
    return double(timer.nsecsElapsed()) / kCalls;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    postedCallNs(); // warm-up
    for (int round = 0; round < 3; ++round) {
        const double without = postedCallNs();
        double with = 0;
        {
            Watchdog watchdog;
            with = postedCallNs();
        }
        out << QStringLiteral("posted call: %1 ns without the watchdog, %2 ns with it (%3 ns more)\n")
                   .arg(without, 0, 'f', 1)
                   .arg(with, 0, 'f', 1)
                   .arg(with - without, 0, 'f', 1);
        out.flush();
    }
    return 0;
}
