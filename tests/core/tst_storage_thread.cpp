/*
 * Runs a Storage with small lambdas as its work and checks where that work executes, how often the
 * database is created, and which answers come back. Results and errors are delivered to callbacks
 * on the test's own thread, so each test has to let the event loop turn before it can see them.
 * LoadTicket ties successive loads together so that a newer one cancels the older. Tests that
 * expect silence call drain() and then wait a fixed time, because there is no event to poll for.
 */
#include "core/storage/host_database.h"
#include "core/storage/storage.h"

#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

// The tests that open a database each use their own file name inside m_dir, so no test sees rows
// left by another. The directory goes away with the test object.
class TestStorageThread : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void concurrentFirstCallsShareOneCreation()
    {
        // Atomic because the creator may run on a thread other than the one reading the count.
        std::atomic<int> created = 0;
        const QString path = m_dir.filePath(QStringLiteral("shared.db"));
        Storage storage([&] {
            ++created;
            return HostDatabase::open(path);
        });
        QObject receiver;
        int answered = 0;
        QThread *uiThread = QThread::currentThread();
        // All five calls are queued before the event loop turns, so answered is still 0 after the
        // loop. It can be a plain int because the answers arrive on this thread.
        for (int i = 0; i < 5; ++i)
            storage.run(
                &receiver,
                [uiThread](Database &db) {
                    // Work never runs on the caller's thread.
                    if (QThread::currentThread() == uiThread)
                        throw AppError(QStringLiteral("ran on the UI thread"));
                    // Reading a table also shows that the database handed to the work is open and
                    // has its schema; a new file gives 0.
                    return db.select(QStringLiteral("SELECT COUNT(*) AS n FROM settings"))
                        .first()
                        .value(u"n")
                        .toLongLong();
                },
                [&](qint64 n) {
                    QCOMPARE(n, 0);
                    QCOMPARE(QThread::currentThread(), uiThread);
                    ++answered;
                },
                [](const QString &error) { QFAIL(qPrintable(error)); });
        QTRY_COMPARE(answered, 5);
        QCOMPARE(created.load(), 1);
    }

    void failedCreationStaysFailed()
    {
        std::atomic<int> attempts = 0;
        // The return type is spelled out because a lambda that only throws would otherwise be
        // deduced as returning void.
        Storage storage([&]() -> std::unique_ptr<Database> {
            ++attempts;
            throw DatabaseError(
                QStringLiteral("error returned from database: (code: 26) file is not a database"));
        });
        QObject receiver;
        QStringList errors;
        // Three calls should give three errors but one attempt: the first failure is remembered
        // and its text is repeated to later callers.
        for (int i = 0; i < 3; ++i)
            storage.run(
                &receiver, [](Database &) { return 1; }, [](int) { QFAIL("no database, no result"); },
                [&](const QString &e) { errors << e; });
        QTRY_COMPARE(errors.size(), 3);
        QCOMPARE(attempts.load(), 1);
        for (const QString &e : errors)
            QCOMPARE(e, QStringLiteral("error returned from database: (code: 26) file is not a database"));
    }

    void errorsArriveAsTheirText()
    {
        Storage storage([this] { return HostDatabase::open(m_dir.filePath(QStringLiteral("errors.db"))); });
        QObject receiver;
        QString error;
        // Work that returns nothing pairs with a success callback that takes no argument. The
        // exception thrown by execute() reaches the error callback as plain text.
        storage.run(
            &receiver,
            [](Database &db) { db.execute(QStringLiteral("INSERT INTO categories (name) VALUES (NULL)")); },
            [] { QFAIL("the insert should fail"); }, [&](const QString &e) { error = e; });
        QTRY_VERIFY(!error.isEmpty());
        QCOMPARE(error,
            QStringLiteral(
                "error returned from database: (code: 1299) NOT NULL constraint failed: categories.name"));
    }

    void answersForAGoneReceiverAreDropped()
    {
        Storage storage([this] { return HostDatabase::open(m_dir.filePath(QStringLiteral("gone.db"))); });
        // On the heap so that it can be destroyed while its answer is still outstanding.
        auto *receiver = new QObject;
        bool called = false;
        storage.run(
            receiver, [](Database &) { return 1; }, [&](int) { called = true; },
            [&](const QString &) { called = true; });
        // Deleted before the event loop has turned, so the answer cannot have been delivered yet,
        // even if the work has already finished.
        delete receiver;
        storage.drain();
        // A polling check of !called would pass at once, so a fixed wait gives a stray answer time
        // to show up.
        QTest::qWait(50);
        QVERIFY(!called);
    }

    void onlyTheLatestLoadIsApplied()
    {
        Storage storage([this] { return HostDatabase::open(m_dir.filePath(QStringLiteral("latest.db"))); });
        QObject receiver;
        LoadTicket ticket;
        QList<int> applied;
        for (int i = 1; i <= 3; ++i)
            storage.run(
                &receiver, ticket, [i](Database &) { return i; }, [&](int v) { applied << v; },
                [](const QString &) {});
        storage.drain();
        QTRY_COMPARE(applied, QList<int> { 3 });
        // QTRY_COMPARE stops as soon as the list is {3}. The extra wait would catch a late 1 or 2
        // appended after it.
        QTest::qWait(20);
        QCOMPARE(applied, QList<int> { 3 });
    }

    // A load with a first part ahead of its answer: the part comes first, under the same ticket, so a
    // load overtaken after handing its part over shows neither the part nor the answer.
    void firstPartsShareTheLoadsTicket_data()
    {
        QTest::addColumn<int>("overtakeAfter"); // parts handed over before a newer load; -1: never
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("latest") << -1 << QList<int> { 1, 2, 30 };
        QTest::newRow("overtaken before its parts") << 0 << QList<int> {};
        // Part 1 is handed over before the newer ticket is taken and is still expected to vanish,
        // so handing a part over does not yet make it count.
        QTest::newRow("overtaken between its parts") << 1 << QList<int> {};
        QTest::newRow("overtaken after its parts") << 2 << QList<int> {};
    }

    void firstPartsShareTheLoadsTicket()
    {
        QFETCH(int, overtakeAfter);
        QFETCH(QList<int>, expected);
        Storage storage([this] { return HostDatabase::open(m_dir.filePath(QStringLiteral("staged.db"))); });
        QObject receiver;
        LoadTicket ticket;
        QList<int> applied;
        // Parts and answer append to the same list, so the comparison checks their order as well
        // as their presence.
        storage.runStaged<int>(
            &receiver, ticket,
            [&ticket, overtakeAfter](Database &, const std::function<void(int)> &part) {
                // With overtakeAfter 1, the first pass hands over part 1, and the second takes a
                // ticket before part 2. With -1 nothing matches.
                for (int i = 1; i <= 2; ++i) {
                    if (overtakeAfter == i - 1)
                        ticket.take(); // a newer load of the same kind, taken meanwhile
                    part(i);
                }
                // The loop compares against 0 and 1 only, so overtaking after both parts needs its
                // own check before the answer is returned.
                if (overtakeAfter == 2)
                    ticket.take();
                return 30;
            },
            [&](int v) { applied << v; }, [&](int v) { applied << v; }, [](const QString &) {});
        storage.drain();
        QTest::qWait(20);
        QCOMPARE(applied, expected);
    }

    // Loads queued behind a busy storage thread and overtaken meanwhile, as a burst of keystrokes
    // makes them, are not run at all.
    void overtakenLoadsDoNotRun()
    {
        Storage storage(
            [this] { return HostDatabase::open(m_dir.filePath(QStringLiteral("overtaken.db"))); });
        QObject receiver;
        LoadTicket ticket;
        QSemaphore started;
        QSemaphore release;
        // Keeps the storage thread occupied until the test lets go, so the loads below have to
        // queue.
        storage.post([&](Database *, const QString &) {
            started.release();
            release.acquire();
        });
        // Without this wait the loads could be queued before the thread is known to be blocked.
        started.acquire();
        // Guards ran, which is written by the work and read here. applied needs no lock, as
        // answers arrive on this thread.
        QMutex mutex;
        QList<int> ran;
        QList<int> applied;
        for (int i = 1; i <= 3; ++i) {
            storage.run(
                &receiver, ticket,
                [i, &mutex, &ran](Database &) {
                    QMutexLocker lock(&mutex);
                    ran << i;
                    return i;
                },
                [&](int v) { applied << v; }, [](const QString &) {});
        }
        // Must come before drain(): the blocked callback holds the thread until then, and waiting
        // for the queue first would hang.
        release.release();
        storage.drain();
        QTRY_COMPARE(applied, QList<int> { 3 });
        QMutexLocker lock(&mutex);
        // Stricter than checking applied: loads 1 and 2 must not have executed, not merely have
        // had their answers dropped.
        QCOMPARE(ran, QList<int> { 3 });
    }
};

QTEST_GUILESS_MAIN(TestStorageThread)
#include "tst_storage_thread.moc"
