// One running copy per profile, with real processes: a second start is refused while the first
// lives and raises its window; after the first is killed with SIGKILL (its lock file left behind)
// the next start takes the profile. In one process: the same folder twice, two folders, a lock file
// left without an owner's line.

#include "core/base/instance_guard.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Starts the holder on dir and waits for its first line.
QString startHolder(QProcess &process, const QString &dir)
{
    process.start(QStringLiteral(INSTANCE_HOLDER), { dir });
    if (!process.waitForStarted(10000))
        return QStringLiteral("not started");
    if (!process.canReadLine() && !process.waitForReadyRead(20000))
        return QStringLiteral("no answer");
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Runs a second start to its end: what it printed, and that it left with 0.
QString secondStart(const QString &dir)
{
    QProcess process;
    QString line = startHolder(process, dir);
    if (!process.waitForFinished(20000))
        return QStringLiteral("still running after: ") + line;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("exit code %1 after: ").arg(process.exitCode()) + line;
    return line;
}

} // namespace

class TestInstanceGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartIsRefusedUntilTheFirstIsKilled();
    void sameFolderTwiceInOneProcess();
    void otherFoldersDoNotMeet();
    void lockWithoutOwnerLine_data();
    void lockWithoutOwnerLine();
    void staleLockInReadOnlyFolder();
};

void TestInstanceGuard::secondStartIsRefusedUntilTheFirstIsKilled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess first;
    QCOMPARE(startHolder(first, dir.path()), QStringLiteral("first"));

    // Refused, and the first was asked to show its window (and said so).
    QCOMPARE(secondStart(dir.path()), QStringLiteral("running raised"));
    QTRY_VERIFY(first.canReadLine());
    QCOMPARE(QString::fromUtf8(first.readLine()).trimmed(), QStringLiteral("raised"));
    QCOMPARE(secondStart(dir.path()), QStringLiteral("running raised"));

    // SIGKILL: no clean-up runs, the lock file and the socket stay behind.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("qelbo.lock"))));

    QProcess next;
    QCOMPARE(startHolder(next, dir.path()), QStringLiteral("first"));
    // And the new owner answers a second start in its turn, on the socket name the killed one left.
    QCOMPARE(secondStart(dir.path()), QStringLiteral("running raised"));
    next.terminate();
    QVERIFY(next.waitForFinished(10000));
}

void TestInstanceGuard::sameFolderTwiceInOneProcess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto first = std::make_unique<InstanceGuard>(dir.path());
    QCOMPARE(first->acquire(), InstanceGuard::Outcome::First);
    InstanceGuard second(dir.path());
    QCOMPARE(second.acquire(), InstanceGuard::Outcome::AlreadyRunning);
    // A clean exit frees the profile.
    first.reset();
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("qelbo.lock"))));
    InstanceGuard third(dir.path());
    QCOMPARE(third.acquire(), InstanceGuard::Outcome::First);
}

void TestInstanceGuard::otherFoldersDoNotMeet()
{
    QTemporaryDir a;
    QTemporaryDir b;
    QVERIFY(a.isValid() && b.isValid());
    QVERIFY(InstanceGuard::serverName(a.path()) != InstanceGuard::serverName(b.path()));
    QCOMPARE(InstanceGuard::serverName(a.path()), InstanceGuard::serverName(a.path() + u'/'));
    InstanceGuard first(a.path());
    InstanceGuard other(b.path());
    QCOMPARE(first.acquire(), InstanceGuard::Outcome::First);
    QCOMPARE(other.acquire(), InstanceGuard::Outcome::First);
}

void TestInstanceGuard::lockWithoutOwnerLine_data()
{
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<InstanceGuard::Outcome>("outcome");
    // A crash while the file was written leaves it empty: once old, nobody owns it.
    QTest::newRow("old") << qint64(3600) << InstanceGuard::Outcome::First;
    // A fresh one may be a start that is writing it right now.
    QTest::newRow("fresh") << qint64(0) << InstanceGuard::Outcome::AlreadyRunning;
}

void TestInstanceGuard::lockWithoutOwnerLine()
{
    QFETCH(qint64, ageSeconds);
    QFETCH(InstanceGuard::Outcome, outcome);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile lock(dir.filePath(QStringLiteral("qelbo.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    const QDateTime written = QDateTime::currentDateTime().addSecs(-ageSeconds);
    QVERIFY(lock.setFileTime(written, QFileDevice::FileModificationTime));
    lock.close();
    InstanceGuard guard(dir.path());
    QCOMPARE(guard.acquire(), outcome);
}

// The owner was killed, then the folder lost its write permission: the lock cannot be cleared, and
// the next start says the folder is read-only instead of claiming that the program runs. As root the
// start runs as "nobody", for whom the permission holds.
void TestInstanceGuard::staleLockInReadOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess first;
    QCOMPARE(startHolder(first, dir.path()), QStringLiteral("first"));
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("qelbo.lock"))));
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(dir.path(), readOnly));

    QProcess next;
    if (::geteuid() == 0) {
        next.start(QStringLiteral("setpriv"),
            { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), QStringLiteral(INSTANCE_HOLDER), dir.path() });
    } else {
        next.start(QStringLiteral(INSTANCE_HOLDER), { dir.path() });
    }
    QVERIFY(next.waitForFinished(20000));
    const QString said = QString::fromUtf8(next.readAllStandardOutput()).trimmed();
    QFile::setPermissions(dir.path(), readOnly | QFileDevice::WriteOwner);
    QCOMPARE(said, QStringLiteral("read-only"));
    QCOMPARE(next.exitCode(), 4);
}

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instance_guard.moc"
