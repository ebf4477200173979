// The profile's files are readable by their owner only: a new profile as the database, the settings,
// the copies and the record of the last copy make it, and a profile an earlier release made readable
// by all, narrowed at start. Modes are read with stat(2), under the usual umask of 022.
#include "core/accounts/account_service.h"
#include "core/base/app_info.h"
#include "core/base/private_files.h"
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_writer.h"
#include "core/storage/host_database.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The permission bits, or -1 when there is no such file.
int modeOf(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    // A profile as the program lays it out: the configuration folder and the backups in the data folder.
    struct Profile {
        QString config;
        QString data;
        QString backups;
        QString database;
    };
    Profile freshProfile()
    {
        const QString root = m_dir.filePath(u"case-%1"_s.arg(++m_case));
        Profile p;
        p.config = root + u"/config/"_s + QLatin1String(kAppId);
        p.data = root + u"/share/"_s + QLatin1String(kAppId);
        p.backups = p.data + u"/backups"_s;
        p.database = p.config + u"/qelbo.db"_s;
        setAppConfigDirForTesting(p.config);
        return p;
    }

private Q_SLOTS:
    void initTestCase() { ::umask(022); }
    void cleanupTestCase() { setAppConfigDirForTesting(QString()); }

    void newProfileIsPrivate()
    {
        const Profile p = freshProfile();
        {
            auto db = HostDatabase::open(p.database);
            db->execute(u"INSERT INTO settings (key, value) VALUES ('shop', '{}')"_s);
            // While the connection is open the WAL and its index lie beside the file.
            QCOMPARE(modeOf(p.config), 0700);
            QCOMPARE(modeOf(p.database), 0600);
            QCOMPARE(modeOf(p.database + u"-wal"_s), 0600);
            QCOMPARE(modeOf(p.database + u"-shm"_s), 0600);
        }
        // Written twice: the second write replaces the file and must keep its mode.
        storeAccountServiceAddress(u"http://127.0.0.1:8787"_s);
        storeAccountServiceAddress(u"http://127.0.0.1:8788"_s);
        QCOMPARE(modeOf(accountServiceSettingsPath()), 0600);

        const BackupCopy copy
            = BackupWriter::write(p.database, BackupFolder(p.backups), QDateTime::currentDateTime());
        QCOMPARE(modeOf(p.backups), 0700);
        QCOMPARE(modeOf(copy.path), 0600);
        {
            AutoBackup backups(p.database, p.backups);
            backups.atQuit();
        }
        QCOMPARE(modeOf(QDir(p.backups).filePath(u"source.state"_s)), 0600);
        for (const BackupCopy &each : BackupFolder(p.backups).list())
            QCOMPARE(modeOf(each.path), 0600);
    }

    // What an earlier release left readable by all is narrowed by the start's step, and the database
    // file and what lies beside it by the first open.
    void olderProfileIsNarrowedAtStart()
    {
        const Profile p = freshProfile();
        {
            auto db = HostDatabase::open(p.database);
        }
        BackupWriter::write(p.database, BackupFolder(p.backups), QDateTime::currentDateTime());
        writeFile(p.database + u"-wal"_s, {});
        writeFile(p.database + u"-shm"_s, {});
        writeFile(p.config + u"/settings.ini"_s, "[General]\n");
        QStringList files { p.database, p.database + u"-wal"_s, p.database + u"-shm"_s,
            p.config + u"/settings.ini"_s };
        for (const BackupCopy &copy : BackupFolder(p.backups).list())
            files.append(copy.path);
        for (const QString &file : files)
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6644)));
        for (const QString &folder : { p.config, p.data, p.backups })
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QCOMPARE(modeOf(p.database), 0644);

        privateFiles::tightenProfile(p.config, p.backups);
        for (const QString &file : files)
            QVERIFY2(modeOf(file) == 0600, qPrintable(u"%1: %2"_s.arg(file).arg(modeOf(file), 0, 8)));
        for (const QString &folder : { p.config, p.data, p.backups })
            QVERIFY2(modeOf(folder) == 0700, qPrintable(u"%1: %2"_s.arg(folder).arg(modeOf(folder), 0, 8)));

        // The database file alone, as an open of it finds it.
        QVERIFY(::chmod(QFile::encodeName(p.database).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(p.database + u"-shm"_s).constData(), 0644) == 0);
        auto db = HostDatabase::open(p.database);
        QCOMPARE(modeOf(p.database), 0600);
        QCOMPARE(modeOf(p.database + u"-shm"_s), 0600);
    }

    // A file opened in a folder that was there before (a shared one, as /tmp is) is made private
    // itself; the folder is not closed to the others who use it.
    void sharedFolderKeepsItsRights_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("sticky, open to all") << 01777;
        QTest::newRow("a group's") << 02775;
        QTest::newRow("readable by all") << 0755;
    }
    void sharedFolderKeepsItsRights()
    {
        QFETCH(int, mode);
        const QString folder = m_dir.filePath(u"shared-%1"_s.arg(++m_case));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)) == 0);
        const QString file = folder + u"/qelbo.db"_s;
        {
            auto db = HostDatabase::open(file);
            db->execute(u"INSERT INTO settings (key, value) VALUES ('shop', '{}')"_s);
        }
        QCOMPARE(modeOf(folder), mode);
        QCOMPARE(modeOf(file), 0600);
        BackupWriter::write(file, BackupFolder(folder), QDateTime::currentDateTime());
        QCOMPARE(modeOf(folder), mode);
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
