// The event-loop watchdog: a long delivery is logged with what was delivered, a short one and an
// idle loop are not, and a storage answer is named after the object it was for.

#include "core/base/watchdog.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Runs the loop as the application does (blocking between events) until everything posted so far,
// and then a quit, has been delivered.
void runPosted()
{
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

} // namespace

class TestWatchdog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longDeliveries_data();
    void longDeliveries();
    void idleLoopIsQuiet();
    void burstOfSmallEventsIsAStall();
    void hangIsReportedWhileItLasts();
    void storageAnswerIsNamed();
};

void TestWatchdog::longDeliveries_data()
{
    QTest::addColumn<int>("sleepMs");
    QTest::addColumn<bool>("reported");
    QTest::newRow("300 ms") << 300 << true;
    QTest::newRow("20 ms") << 20 << false;
}

void TestWatchdog::longDeliveries()
{
    QFETCH(int, sleepMs);
    QFETCH(bool, reported);
    Watchdog watchdog;
    watchdog.setContext([] { return QStringLiteral("/pos"); });
    QSignalSpy stalls(&watchdog, &Watchdog::stalled);
    QTimer target; // any object will do; its class names the delivery
    QMetaObject::invokeMethod(
        &target, [sleepMs] { QThread::msleep(sleepMs); }, Qt::QueuedConnection);
    runPosted();
    QCOMPARE(stalls.size(), reported ? 1 : 0);
    if (!reported) {
        QCOMPARE(watchdog.longestStall().ms, qint64(0));
        // Under the threshold it is no stall, yet the quietest run still tells how close it came.
        const Watchdog::Stall stretch = watchdog.longestStretch();
        QVERIFY2(stretch.ms >= sleepMs - 10 && stretch.ms < 100, qPrintable(QString::number(stretch.ms)));
        QCOMPARE(stretch.during, QStringLiteral("MetaCall to QTimer on /pos"));
        QCOMPARE(watchdog.summary(),
            QStringLiteral("longest stall: 0 ms (none over 100 ms; the longest stretch was %1 ms during "
                           "MetaCall to QTimer on /pos)")
                .arg(stretch.ms));
        return;
    }
    const Watchdog::Stall longest = watchdog.longestStall();
    // The watchdog's clock ticks every few milliseconds.
    QVERIFY2(
        longest.ms >= sleepMs - 10 && longest.ms < sleepMs + 200, qPrintable(QString::number(longest.ms)));
    QCOMPARE(longest.during, QStringLiteral("MetaCall to QTimer on /pos"));
    QCOMPARE(watchdog.summary(),
        QStringLiteral("longest stall: %1 ms during MetaCall to QTimer on /pos").arg(longest.ms));
    QCOMPARE(watchdog.stallCount(), 1);
}

void TestWatchdog::idleLoopIsQuiet()
{
    Watchdog watchdog;
    QSignalSpy stalls(&watchdog, &Watchdog::stalled);
    // Half a second of nothing, then a few quick timers: waiting is not a stall.
    QEventLoop loop;
    for (int ms : { 150, 300, 450 })
        QTimer::singleShot(ms, &loop, [] { QThread::msleep(5); });
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(stalls.size(), 0);
    QCOMPARE(watchdog.longestStall().ms, qint64(0));
}

void TestWatchdog::burstOfSmallEventsIsAStall()
{
    Watchdog watchdog;
    QSignalSpy stalls(&watchdog, &Watchdog::stalled);
    // Thirty calls of 5 ms and one of 40 ms, delivered in one go: input waits for all of them, and
    // the slowest names the stall.
    QObject small;
    QTimer slow;
    for (int i = 0; i < 30; ++i) {
        QMetaObject::invokeMethod(
            &small, [] { QThread::msleep(5); }, Qt::QueuedConnection);
        if (i == 15)
            QMetaObject::invokeMethod(
                &slow, [] { QThread::msleep(40); }, Qt::QueuedConnection);
    }
    runPosted();
    QCOMPARE(stalls.size(), 1);
    QVERIFY2(watchdog.longestStall().ms >= 180, qPrintable(QString::number(watchdog.longestStall().ms)));
    QCOMPARE(watchdog.longestStall().during, QStringLiteral("MetaCall to QTimer"));
}

void TestWatchdog::hangIsReportedWhileItLasts()
{
    Watchdog watchdog;
    // From the helper thread, while the watched one is still asleep: a hang is told before it ends.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(
            QStringLiteral("^event loop not responding for 1\\d{3} ms during MetaCall to QTimer$")));
    QTimer target;
    QMetaObject::invokeMethod(
        &target, [] { QThread::msleep(1300); }, Qt::QueuedConnection);
    runPosted();
    QVERIFY(watchdog.longestStall().ms >= 1290);
}

void TestWatchdog::storageAnswerIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Storage storage([path = dir.filePath(QStringLiteral("qelbo.db"))] { return HostDatabase::open(path); });
    Watchdog watchdog;
    QSignalSpy stalls(&watchdog, &Watchdog::stalled);
    QTimer receiver;
    bool done = false;
    storage.run(
        &receiver, [](Database &db) { return db.select(QStringLiteral("SELECT 1")).size(); },
        [&done](qsizetype) {
            QThread::msleep(200);
            done = true;
        },
        [](const QString &) {});
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    QCOMPARE(stalls.size(), 1);
    QCOMPARE(watchdog.longestStall().during, QStringLiteral("MetaCall to Storage (QTimer)"));
}

QTEST_GUILESS_MAIN(TestWatchdog)
#include "tst_watchdog.moc"
