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

// Sends kCalls events straight to an object (no queue, no allocation): nanoseconds per event, the
// filter's share of it standing out.
double sentEventNs()
{
    QObject target;
    QEvent event(QEvent::User);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCalls; ++i)
        QCoreApplication::sendEvent(&target, &event);
    return double(timer.nsecsElapsed()) / kCalls;
}

void compare(QTextStream &out, const QString &what, double (*measure)())
{
    const double without = measure();
    double with = 0;
    {
        Watchdog watchdog;
        with = measure();
    }
    out << QStringLiteral("%1: %2 ns without the watchdog, %3 ns with it (%4 ns more)\n")
               .arg(what)
               .arg(without, 0, 'f', 1)
               .arg(with, 0, 'f', 1)
               .arg(with - without, 0, 'f', 1);
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    postedCallNs(); // warm-up
    for (int round = 0; round < 3; ++round) {
        compare(out, QStringLiteral("posted call"), postedCallNs);
        compare(out, QStringLiteral("sent event"), sentEventNs);
    }
    return 0;
}
