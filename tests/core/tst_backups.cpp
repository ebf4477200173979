// Copies of the database on real files: rotation over two months of a faked clock, a copy and a
// restore through the storage thread, a copy that fails its check, and the copies at start and quit
// that are made only when the data changed. A copy killed halfway is a kind of the crash-safety test.
#include "support/storage_wait.h"

#include "core/base/clock.h"
#include "core/base/texts.h"
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_store.h"
#include "core/storage/backup_writer.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/restore_scratch.h"
#include "core/storage/storage.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

qint64 addProduct(Database &db, const QString &title)
{
    ProductRecord product;
    product.title = title;
    product.variants = { VariantRecord { 0, {}, {}, {}, 100, 250 } };
    return saveProduct(db, product);
}

// A file with products titled title1, title2, … and a few hundred ledger rows, closed again.
void makeDatabase(const QString &path, int products, int movementsEach = 0)
{
    auto db = HostDatabase::open(path);
    Transaction tx(*db);
    for (int i = 1; i <= products; ++i) {
        const qint64 id = addProduct(*db, u"Книга %1"_s.arg(i));
        const qint64 variant = db->select(u"SELECT id FROM variants WHERE product_id = ?"_s, { id })
                                   .first()
                                   .at(0)
                                   .toLongLong();
        for (int m = 0; m < movementsEach; ++m)
            db->execute(u"INSERT INTO stock_movements (variant_id, delta, kind) VALUES (?, 1, 'receipt')"_s,
                { variant });
    }
    tx.commit();
    // As the application does after a bulk write, so that a later session that only reads finds
    // nothing left for the engine to analyse when it closes.
    db->refreshStatistics();
}

QStringList titles(Database &db)
{
    QStringList list;
    for (const StockRow &row : listStock(db))
        list.append(row.title);
    list.sort();
    return list;
}

QStringList names(const QList<BackupCopy> &copies)
{
    QStringList list;
    for (const BackupCopy &copy : copies)
        list.append(copy.created.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s));
    list.sort();
    return list;
}

// A copy of source spoilt in the named way, at target.
QString spoiltCopy(const QString &kind, const QString &source, const QString &target)
{
    if (kind == u"foreign") {
        auto db = HostDatabase::open(target, {});
        db->execute(u"CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
                    "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, "
                    "checksum BLOB NOT NULL, execution_time BIGINT NOT NULL)"_s);
        db->execute(u"CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, price REAL)"_s);
        db->execute(u"INSERT INTO products (name, price) VALUES ('Чужой товар', 9.5)"_s);
        db->execute(u"PRAGMA journal_mode = DELETE"_s);
        return target;
    }
    if (kind == u"garbage") {
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(qsizetype(64) * 1024, '\x3C'));
        return target;
    }
    const BackupCopy copy
        = BackupWriter::write(source, BackupFolder(QFileInfo(target).absolutePath() + u"/made"_s),
            QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    QFile::rename(copy.path, target);
    if (kind == u"newer") {
        auto db = HostDatabase::open(target, {});
        db->execute(
            u"INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
            "VALUES (999, 'future', true, x'00', 0)"_s);
        db->execute(u"PRAGMA journal_mode = DELETE"_s);
        return target;
    }
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite))
        return target;
    if (kind == u"truncated") {
        file.resize(file.size() / 2);
        return target;
    }
    // Whole pages of noise, never the first (the header alone would make it "not a database").
    QRandomGenerator random(20261219);
    constexpr qint64 kPage = 4096;
    const qint64 pages = file.size() / kPage;
    for (int i = 0; i < 6; ++i) {
        QByteArray noise(kPage, Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        file.seek((1 + random.bounded(pages - 1)) * kPage);
        file.write(noise);
    }
    return target;
}

} // namespace

class TestBackups : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    QString fresh(const QString &name) { return m_dir.filePath(u"%1-%2"_s.arg(++m_case).arg(name)); }

    // Runs work on the storage thread and waits for its answer.
    template <typename Fn> auto onStorage(Storage &storage, Fn fn)
    {
        return storageWait::value(storage, std::move(fn));
    }

private Q_SLOTS:
    void cleanup() { Clock::resetForTesting(); }

    // One copy a day for sixty days, then a second copy on the last day and one more the day after.
    void rotationKeepsSevenDailyAndFourWeekly()
    {
        const QString source = fresh(u"qelbo.db"_s);
        makeDatabase(source, 3);
        const BackupFolder folder(fresh(u"backups"_s));
        BackupWriter::Options quick;
        quick.pauseMs = 0;
        const QDate first(2026, 1, 4);
        for (int day = 0; day < 60; ++day) {
            Clock::setForTesting(QDateTime(first.addDays(day), QTime(12, 0)));
            BackupWriter::write(source, folder, Clock::now(), quick);
            folder.rotate(Clock::now().date());
        }
        QCOMPARE(first.addDays(59), QDate(2026, 3, 4)); // a Wednesday
        // The last seven days, and the newest of each of the four weeks: Mon 2 – Sun 8 March (the 4th),
        // 23 February – 1 March (the 1st, a daily one too), 16–22 and 9–15 February.
        const QStringList expected { u"2026-02-15 12:00"_s, u"2026-02-22 12:00"_s, u"2026-02-26 12:00"_s,
            u"2026-02-27 12:00"_s, u"2026-02-28 12:00"_s, u"2026-03-01 12:00"_s, u"2026-03-02 12:00"_s,
            u"2026-03-03 12:00"_s, u"2026-03-04 12:00"_s };
        QCOMPARE(names(folder.list()), expected);

        // A second copy today (by hand, say) leaves the first one of today alone…
        Clock::setForTesting(QDateTime(QDate(2026, 3, 4), QTime(18, 0)));
        BackupWriter::write(source, folder, Clock::now(), quick);
        folder.rotate(Clock::now().date());
        QCOMPARE(folder.list().size(), expected.size() + 1);
        // …until the day is over: then the day keeps its newest, and 26 February drops out.
        Clock::setForTesting(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        BackupWriter::write(source, folder, Clock::now(), quick);
        folder.rotate(Clock::now().date());
        QCOMPARE(names(folder.list()),
            (QStringList { u"2026-02-15 12:00"_s, u"2026-02-22 12:00"_s, u"2026-02-27 12:00"_s,
                u"2026-02-28 12:00"_s, u"2026-03-01 12:00"_s, u"2026-03-02 12:00"_s, u"2026-03-03 12:00"_s,
                u"2026-03-04 18:00"_s, u"2026-03-05 09:00"_s }));
        for (const BackupCopy &copy : folder.list())
            QCOMPARE(BackupWriter::countProducts(copy.path), 3);
    }

    // The clock set back a week finds thirteen copies dated the real day: none is collapsed while
    // its day is still to come, and the two kept before restores outlive every rule for 30 days.
    void rotationKeepsFutureCopiesAndCopiesBeforeRestores()
    {
        const QString source = fresh(u"qelbo.db"_s);
        makeDatabase(source, 2);
        const BackupFolder folder(fresh(u"backups"_s));
        const QDate realDay(2026, 3, 10);
        for (int hour = 8; hour <= 20; ++hour) {
            BackupWriter::Options options;
            options.pauseMs = 0;
            options.beforeRestore = hour == 9 || hour == 10;
            BackupWriter::write(source, folder, QDateTime(realDay, QTime(hour, 0)), options);
        }
        auto countOn = [&](const QDate &day, bool beforeRestore) {
            int n = 0;
            for (const BackupCopy &copy : folder.list())
                n += copy.created.toLocalTime().date() == day && copy.beforeRestore == beforeRestore;
            return n;
        };
        QCOMPARE(countOn(realDay, true), 2);

        Clock::setForTesting(QDateTime(realDay.addDays(-7), QTime(12, 0)));
        BackupWriter::write(source, folder, Clock::now());
        QCOMPARE(folder.rotate(Clock::now().date()), QStringList());
        QCOMPARE(folder.list().size(), 14);

        // Once the day is past, it keeps its newest as any day does; the copies before restores stay.
        Clock::setForTesting(QDateTime(realDay.addDays(1), QTime(12, 0)));
        folder.rotate(Clock::now().date());
        QCOMPARE(countOn(realDay, false), 1);
        QCOMPARE(countOn(realDay, true), 2);
        QCOMPARE(folder.list().size(), 4);
        Clock::setForTesting(QDateTime(realDay.addDays(30), QTime(12, 0)));
        folder.rotate(Clock::now().date());
        QCOMPARE(countOn(realDay, true), 2);
        Clock::setForTesting(QDateTime(realDay.addDays(31), QTime(12, 0)));
        folder.rotate(Clock::now().date());
        QCOMPARE(countOn(realDay, true), 0);
        QCOMPARE(countOn(realDay, false), 1);
    }

    void copyAndRestoreThroughTheStorage()
    {
        const QString path = fresh(u"qelbo.db"_s);
        const QString folder = fresh(u"backups"_s);
        Storage storage([path] { return HostDatabase::open(path); });
        onStorage(storage, [](Database &db) { return addProduct(db, u"Азбука"_s); });
        BackupStore store(&storage, folder);
        QSignalSpy created(&store, &BackupStore::created);
        QSignalSpy failed(&store, &BackupStore::failed);
        store.create();
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 30000);
        QCOMPARE(failed.count(), 0);
        const auto copy = created.first().first().value<BackupCopy>();
        QCOMPARE(copy.products, 1);
        QVERIFY(QFileInfo(copy.path).isFile());
        QCOMPARE(BackupWriter::check(copy.path), u"ok"_s);
        // One file that opens on its own: no WAL or journal beside it.
        QVERIFY(!QFileInfo::exists(copy.path + u"-wal"_s));
        QVERIFY(!QFileInfo::exists(copy.path + u"-journal"_s));

        // Changed after the copy; the stock list is read, so the storage thread keeps it in memory.
        onStorage(storage, [](Database &db) {
            addProduct(db, u"Букварь"_s);
            db.execute(u"UPDATE products SET title = 'Азбука, 2-е изд.' WHERE title = 'Азбука'"_s);
            return titles(db);
        });

        QSignalSpy restored(&store, &BackupStore::restored);
        store.restore(copy.path);
        QVERIFY(store.isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 30000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!store.isBusy());
        // The data are the copy's, the list kept in memory included.
        QCOMPARE(onStorage(storage, [](Database &db) { return titles(db); }), QStringList { u"Азбука"_s });
        // The data replaced were saved first.
        const auto safety = restored.first().first().value<BackupCopy>();
        QCOMPARE(BackupWriter::countProducts(safety.path), 2);
        QVERIFY(safety.beforeRestore);
        const QList<BackupCopy> listed = BackupFolder(folder).list();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().path, safety.path);
        QVERIFY(listed.first().beforeRestore);
        QVERIFY(!listed.last().beforeRestore);
        // The storage goes on working on the restored file, and so does another connection to it.
        onStorage(storage, [](Database &db) { return addProduct(db, u"Буквы"_s); });
        QCOMPARE(onStorage(storage, [](Database &db) { return titles(db); }),
            (QStringList { u"Азбука"_s, u"Буквы"_s }));
        storage.drain();
        auto other = HostDatabase::open(path);
        QCOMPARE(other->select(u"PRAGMA integrity_check"_s).first().at(0).toString(), u"ok"_s);
        QCOMPARE(other->select(u"SELECT COUNT(*) FROM products"_s).first().at(0).toLongLong(), 2);
    }

    void restoreBringsAnOlderCopyUpToDate()
    {
        const QString older = fresh(u"older.db"_s);
        {
            // The first schema alone: written with plain statements, as the repository of today may
            // rely on later migrations.
            auto db = HostDatabase::open(older, appMigrations().mid(0, 1));
            db->execute(u"INSERT INTO products (id, title) VALUES (1, 'Старая книга')"_s);
            db->execute(u"INSERT INTO variants (product_id, name) VALUES (1, 'Основной')"_s);
            db->execute(u"PRAGMA journal_mode = DELETE"_s);
        }
        const QString path = fresh(u"qelbo.db"_s);
        auto db = HostDatabase::open(path);
        addProduct(*db, u"Новая книга"_s);
        db->restoreFrom(older);
        QCOMPARE(titles(*db), QStringList { u"Старая книга"_s });
        QCOMPARE(db->select(u"SELECT COUNT(*) FROM schema_migrations"_s).first().at(0).toLongLong(),
            qint64(appMigrations().size()));
        QCOMPARE(db->select(u"PRAGMA journal_mode"_s).first().at(0).toString(), u"wal"_s);
    }

    // A copy the migrations would refuse is refused before anything is replaced.
    void restoreRefusesACopyItCannotBringUpToDate_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer version") << u"INSERT INTO schema_migrations (version, description, success, "
                                          "checksum, execution_time) VALUES (999, 'future', true, x'00', 0)"_s
                                       << texts::errors::databaseFromNewerVersion(999);
        QTest::newRow("changed migration")
            << u"UPDATE schema_migrations SET checksum = x'00' WHERE version = 2"_s
            << texts::errors::migrationChanged(2);
        QTest::newRow("unfinished migration")
            << u"UPDATE schema_migrations SET success = false WHERE version = 1"_s
            << texts::errors::migrationUnfinished(1);
    }
    void restoreRefusesACopyItCannotBringUpToDate()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, message);
        const QString copy = fresh(u"copy.db"_s);
        {
            auto db = HostDatabase::open(copy);
            db->execute(tamper);
        }
        const QString path = fresh(u"qelbo.db"_s);
        auto db = HostDatabase::open(path);
        addProduct(*db, u"Своя книга"_s);
        try {
            db->restoreFrom(copy);
            QFAIL("the copy was restored");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(titles(*db), QStringList { u"Своя книга"_s });
    }

    void restoreRefusesADamagedCopy()
    {
        const QString path = fresh(u"qelbo.db"_s);
        const QString folder = fresh(u"backups"_s);
        makeDatabase(path, 300);
        const BackupCopy copy = BackupWriter::write(path, BackupFolder(folder), Clock::now());
        {
            QFile file(copy.path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() / 2);
            file.write(QByteArray(8192, '\xA5'));
        }
        Storage storage([path] { return HostDatabase::open(path); });
        BackupStore store(&storage, folder);
        QSignalSpy failed(&store, &BackupStore::failed);
        store.restore(copy.path);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QVERIFY2(failed.first().first().toString().startsWith(
                     u"Не удалось восстановить данные из копии: копия повреждена"_s),
            qPrintable(failed.first().first().toString()));
        // Nothing replaced, and no safety copy made for nothing.
        QCOMPARE(onStorage(storage, [](Database &db) { return titles(db).size(); }), qsizetype(300));
        QCOMPARE(BackupFolder(folder).list().size(), 1);
    }

    // A copy that cannot become the shop's data is refused before anything is written: the live file
    // keeps its data, no safety copy is made, and no scratch file is left.
    void restoreRefusesWhatItCannotUse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString refused = texts::errors::restoreFailed(QString());
        // Another program's file: the bookkeeping table of the same shape, empty, and its own products.
        QTest::newRow("foreign file")
            << u"foreign"_s << texts::errors::restoreFailed(texts::errors::copyNotOurs());
        QTest::newRow("cut in half")
            << u"truncated"_s
            << texts::errors::restoreFailed(texts::errors::copyDamaged(QString())).chopped(1);
        QTest::newRow("random pages")
            << u"random"_s << texts::errors::restoreFailed(texts::errors::copyDamaged(QString())).chopped(1);
        QTest::newRow("newer release")
            << u"newer"_s << texts::errors::restoreFailed(texts::errors::databaseFromNewerVersion(999));
        QTest::newRow("not a database") << u"garbage"_s << refused;
    }
    void restoreRefusesWhatItCannotUse()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = fresh(u"qelbo.db"_s);
        const QString folder = fresh(u"backups"_s);
        makeDatabase(path, 300, 2);
        const QString copy = spoiltCopy(kind, path, fresh(u"copy.db"_s));
        const int before = BackupFolder(folder).list().size();

        Storage storage([path] { return HostDatabase::open(path); });
        BackupStore store(&storage, folder);
        QSignalSpy failed(&store, &BackupStore::failed);
        QSignalSpy restored(&store, &BackupStore::restored);
        store.restore(copy);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(restored.count(), 0);
        const QString said = failed.first().first().toString();
        QVERIFY2(said.startsWith(message), qPrintable(said));
        QCOMPARE(onStorage(storage, [](Database &db) { return titles(db).size(); }), qsizetype(300));
        QCOMPARE(BackupFolder(folder).list().size(), before);
        QVERIFY(!QFileInfo::exists(RestoreScratch::pathFor(path)));
        storage.drain();
        QCOMPARE(BackupWriter::check(path), u"ok"_s);
    }

    // A copy from an older release restores through the storage and takes the migrations it lacks.
    void restoreThroughTheStorageMigratesAnOlderCopy()
    {
        const QString older = fresh(u"older.db"_s);
        {
            auto db = HostDatabase::open(older, appMigrations().mid(0, 1));
            db->execute(u"INSERT INTO products (id, title) VALUES (1, 'Старая книга')"_s);
            db->execute(u"INSERT INTO variants (product_id, name) VALUES (1, 'Основной')"_s);
            db->execute(u"PRAGMA journal_mode = DELETE"_s);
        }
        const QString path = fresh(u"qelbo.db"_s);
        makeDatabase(path, 4);
        Storage storage([path] { return HostDatabase::open(path); });
        BackupStore store(&storage, fresh(u"backups"_s));
        QSignalSpy restored(&store, &BackupStore::restored);
        QSignalSpy failed(&store, &BackupStore::failed);
        store.restore(older);
        QTRY_COMPARE_WITH_TIMEOUT(restored.count() + failed.count(), 1, 30000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(
            onStorage(storage, [](Database &db) { return titles(db); }), QStringList { u"Старая книга"_s });
        QCOMPARE(
            onStorage(storage,
                [](Database &db) {
                    return db.select(u"SELECT COUNT(*) FROM schema_migrations"_s).first().at(0).toLongLong();
                }),
            qint64(appMigrations().size()));
        QVERIFY(!QFileInfo::exists(RestoreScratch::pathFor(path)));
    }

    void copyFailingItsCheckIsDeleted()
    {
        const QString source = fresh(u"qelbo.db"_s);
        makeDatabase(source, 300);
        const BackupFolder folder(fresh(u"backups"_s));
        BackupWriter::Options options;
        options.beforeCheck = [](const QString &temporary) {
            QFile file(temporary);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Over the middle of the file: table and index pages, not the header.
            file.seek(file.size() / 2);
            file.write(QByteArray(16384, '\x5A'));
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"failed integrity_check and was deleted"_s));
        try {
            BackupWriter::write(source, folder, Clock::now(), options);
            QFAIL("a damaged copy passed");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(u"Резервная копия не прошла проверку целостности и удалена: "_s),
                qPrintable(e.message()));
        }
        QVERIFY(folder.list().isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The source is untouched.
        QCOMPARE(BackupWriter::check(source), u"ok"_s);
    }

    void copiesAtStartAndQuitOnlyWhenChanged()
    {
        const QString source = fresh(u"qelbo.db"_s);
        const QString folder = fresh(u"backups"_s);
        makeDatabase(source, 5);
        auto count = [&] { return BackupFolder(folder).list().size(); };
        auto run = [&](const std::function<void()> &meanwhile) {
            AutoBackup backups(source, folder);
            QSignalSpy started(&backups, &AutoBackup::startFinished);
            backups.atStart();
            [&] { QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 30000); }();
            const bool made = started.first().first().toBool();
            if (meanwhile)
                meanwhile();
            backups.atQuit();
            return made;
        };

        // Nothing recorded yet: a copy at start; the quit finds the same data and adds none.
        QVERIFY(run({}));
        QCOMPARE(count(), 1);
        // Opened and read, but nothing written: no copy at either end, and not even one written and
        // dropped again (the recorded state stays as it was).
        const QString marker = QDir(folder).filePath(u"source.state"_s);
        const QDateTime markedAt = QFileInfo(marker).lastModified();
        QVERIFY(markedAt.isValid());
        QVERIFY(!run([&] {
            auto db = HostDatabase::open(source);
            QCOMPARE(titles(*db).size(), 5);
        }));
        QCOMPARE(count(), 1);
        QCOMPARE(QFileInfo(marker).lastModified(), markedAt);
        // A write during the run: a copy at quit, holding it.
        QVERIFY(!run([&] {
            auto db = HostDatabase::open(source);
            addProduct(*db, u"Новинка"_s);
        }));
        QCOMPARE(count(), 2);
        QCOMPARE(BackupWriter::countProducts(BackupFolder(folder).list().first().path), 6);
        // Written to by something else between two runs: a copy at start.
        {
            auto db = HostDatabase::open(source);
            addProduct(*db, u"Со стороны"_s);
        }
        QVERIFY(run({}));
        QCOMPARE(count(), 3);
        QVERIFY(!run({}));
        QCOMPARE(count(), 3);
    }

    // With the storage's count of written rows to follow, the quit writes a copy exactly when rows
    // were written: a file whose clock moved (closing folds the WAL in) is no reason for a copy, and a
    // written row always is, without comparing the copy with the last one.
    void quitCopyFollowsTheStoragesWrites()
    {
        const QString source = fresh(u"qelbo.db"_s);
        const QString folder = fresh(u"backups"_s);
        makeDatabase(source, 5);
        auto count = [&] { return BackupFolder(folder).list().size(); };
        auto run = [&](const std::function<void(Storage &)> &meanwhile) {
            AutoBackup backups(source, folder);
            QSignalSpy started(&backups, &AutoBackup::startFinished);
            {
                Storage storage([source] { return HostDatabase::open(source); });
                backups.followChanges(storage.changes());
                backups.atStart();
                [&] { QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 30000); }();
                meanwhile(storage);
            }
            backups.atQuit();
            return started.first().first().toBool();
        };
        auto touch = [&] {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        };

        QVERIFY(run([](Storage &) {}));
        QCOMPARE(count(), 1);
        // Read only, and the file's clock moved meanwhile: no copy, and the record follows the file,
        // so the next start has nothing to copy either.
        QVERIFY(!run([&](Storage &storage) {
            QCOMPARE(onStorage(storage, [](Database &db) { return titles(db).size(); }), qsizetype(5));
            touch();
        }));
        QCOMPARE(count(), 1);
        QVERIFY(!run([](Storage &) {}));
        QCOMPARE(count(), 1);
        // One product written: a copy at quit that holds it.
        QVERIFY(!run([&](Storage &storage) {
            onStorage(storage, [](Database &db) { return addProduct(db, u"Новинка"_s); });
        }));
        QCOMPARE(count(), 2);
        QCOMPARE(BackupWriter::countProducts(BackupFolder(folder).list().first().path), 6);
        // A file replaced under the storage (a restore reopens it) counts as written.
        QVERIFY(!run([&](Storage &storage) {
            storage.reopen();
            QCOMPARE(onStorage(storage, [](Database &db) { return titles(db).size(); }), qsizetype(6));
        }));
        QCOMPARE(count(), 3);
    }

    void firstStartHasNothingToCopy()
    {
        const QString folder = fresh(u"backups"_s);
        // What a crash of an earlier run left is cleared away at start all the same.
        QDir().mkpath(folder);
        QFile left(BackupFolder::temporaryPath(QDir(folder).filePath(u"qelbo-2026-01-01_00-00-00-000.db"_s)));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        AutoBackup backups(fresh(u"missing.db"_s), folder);
        QSignalSpy started(&backups, &AutoBackup::startFinished);
        backups.atStart();
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toBool(), false);
        backups.atQuit();
        QVERIFY(BackupFolder(folder).list().isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
