/*
 * Exercises the storage layer on real SQLite databases: creating and upgrading the schema from a
 * migration list, refusing files whose bookkeeping or content is wrong, and giving the same
 * constraints and value types in the host and dev backends. Most tests open a database through
 * HostDatabase::open, with the default migrations or a list of their own, and then look at it with
 * plain SQL. They share one temporary directory and stay apart by using different names in it.
 * Where a file is changed or hashed from outside, the database object is released first. Failures
 * are expected as DatabaseError, often with part of the message checked.
 */
#include "core/storage/dev_database.h"
#include "core/storage/host_database.h"
#include "core/storage/migration.h"
#include "core/storage/sql_bridge.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Hashes the whole content. A file that cannot be opened gives an empty array, which no real
// digest equals, as those are 32 bytes long.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Lists names in rowid order, which follows creation, so an object that is dropped and made again
// moves to the end. The name filter hides SQLite's own entries, such as the automatic indexes
// behind UNIQUE columns.
QStringList objects(Database &db, const QString &type)
{
    QStringList names;
    for (const Row &r : db.select(
             QStringLiteral(
                 "SELECT name FROM sqlite_schema WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
             { type }))
        names << r.value(u"name").toString();
    return names;
}

// Runs a raw statement on a closed database file, behind the application's back.
void tamper(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // A failed check returns from this helper only, and the calling test goes on. The check macros
    // return without a value, so the helper has to be void.
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
    // In WAL mode, closing the last connection moves the pending pages into the main file, so a
    // digest taken afterwards covers the change.
    sqlite3_close(db);
}

} // namespace

// The temporary directory lives as long as this object, so a name used by two tests would lead to
// the same database. Slots that run once per row build the name from the row's tag or backend for
// that reason.
class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The two folder levels do not exist yet, so opening the path also tests that they get
    // created: the name fresh gives fresh/deeper/qelbo.db inside the temporary directory.
    QString freshPath(const QString &name)
    {
        return m_dir.filePath(name + QStringLiteral("/deeper/qelbo.db"));
    }

    // Any backend name other than host selects the dev store, so a misspelt name would quietly
    // test the dev one.
    std::unique_ptr<Database> openBackend(const QString &backend, const QString &name)
    {
        if (backend == u"host")
            return HostDatabase::open(freshPath(name));
        // The settings object is parented to the test object so that it outlives the returned
        // database, which was opened on it.
        auto *store
            = new QSettings(m_dir.filePath(name + QStringLiteral(".ini")), QSettings::IniFormat, this);
        return DevDatabase::open(store);
    }

private Q_SLOTS:
    void newDatabaseHasEveryObjectAndBookkeeping()
    {
        const QString path = freshPath(QStringLiteral("fresh"));
        QVERIFY(!QFile::exists(path));
        auto db = HostDatabase::open(path);
        QVERIFY(QFile::exists(path));

        // The ledger was made again by the shop day's migration, so its table and objects come after that
        // migration's own; the stocktake's, the stock list's index and the sale's posting id come last.
        QCOMPARE(objects(*db, QStringLiteral("table")),
            QStringList({ QStringLiteral("schema_migrations"), QStringLiteral("settings"),
                QStringLiteral("users"), QStringLiteral("categories"), QStringLiteral("products"),
                QStringLiteral("variants"), QStringLiteral("custom_fields"),
                QStringLiteral("custom_field_values"), QStringLiteral("suppliers"),
                QStringLiteral("receipts"), QStringLiteral("receipt_items"), QStringLiteral("sales"),
                QStringLiteral("sale_items"), QStringLiteral("stock_totals"), QStringLiteral("stock_live"),
                QStringLiteral("shifts"), QStringLiteral("cash_moves"), QStringLiteral("sale_payments"),
                QStringLiteral("returns"), QStringLiteral("return_items"), QStringLiteral("stock_movements"),
                QStringLiteral("counts"), QStringLiteral("count_lines"), QStringLiteral("count_unknown") }));
        // SQLite drops a table's indexes along with the table. The rebuilt ledger therefore had to
        // get its indexes again, which puts them behind those of older tables.
        QCOMPARE(objects(*db, QStringLiteral("index")),
            QStringList({ QStringLiteral("variants_product"), QStringLiteral("stock_live_low"),
                QStringLiteral("products_archived_author"), QStringLiteral("sales_created"),
                QStringLiteral("sale_items_sale"), QStringLiteral("shifts_open_per_till"),
                QStringLiteral("shifts_opened"), QStringLiteral("cash_moves_shift"),
                QStringLiteral("sales_till_receipt"), QStringLiteral("sales_shift"),
                QStringLiteral("returns_sale"), QStringLiteral("returns_created"),
                QStringLiteral("returns_shift"), QStringLiteral("return_items_return"),
                QStringLiteral("return_items_sale_item"), QStringLiteral("movements_variant"),
                QStringLiteral("movements_created"), QStringLiteral("movements_variant_delta"),
                QStringLiteral("movements_created_cover"), QStringLiteral("movements_return"),
                QStringLiteral("movements_writeoff_created"), QStringLiteral("counts_status"),
                QStringLiteral("movements_count"), QStringLiteral("products_archived_title"),
                QStringLiteral("sales_post_id") }));
        // These lists compare order as well as content. A migration that adds, drops or rebuilds
        // an object needs the matching change here, at the position where the object is created.
        QCOMPARE(objects(*db, QStringLiteral("trigger")),
            QStringList({ QStringLiteral("stock_live_total_new"), QStringLiteral("stock_live_total"),
                QStringLiteral("stock_live_total_gone"), QStringLiteral("stock_live_variant_new"),
                QStringLiteral("stock_live_variant"), QStringLiteral("stock_live_variant_gone"),
                QStringLiteral("stock_live_product_new"), QStringLiteral("stock_live_product"),
                QStringLiteral("stock_live_product_gone"), QStringLiteral("sale_payments_no_delete"),
                QStringLiteral("returns_no_delete"), QStringLiteral("return_items_no_delete"),
                QStringLiteral("shifts_no_delete"), QStringLiteral("cash_moves_no_delete"),
                QStringLiteral("movements_no_update"), QStringLiteral("movements_no_delete"),
                QStringLiteral("movements_total") }));
        QCOMPARE(objects(*db, QStringLiteral("view")), QStringList({ QStringLiteral("variant_stock") }));

        const auto records
            = db->select(QStringLiteral("SELECT version, description, success, checksum, execution_time, "
                                        "installed_on FROM schema_migrations ORDER BY version"));
        const auto migrations = appMigrations();
        // Equal sizes come first because the loop below uses one index for both lists. It also
        // relies on appMigrations() being in ascending order of version, as the query is.
        QCOMPARE(records.size(), migrations.size());
        for (int i = 0; i < migrations.size(); ++i) {
            QCOMPARE(records[i].value(u"version").toLongLong(), migrations[i].version);
            QCOMPARE(records[i].value(u"description").toString(), migrations[i].description);
            QCOMPARE(records[i].value(u"success").toLongLong(), 1);
            // The checksum is SHA-384 over the exact bytes of the SQL text. Even a changed space
            // or comment in a migration gives another value, and databases that already recorded
            // the old one are then refused.
            QCOMPARE(records[i].value(u"checksum").toByteArray(),
                QCryptographicHash::hash(migrations[i].sql, QCryptographicHash::Sha384));
            // Zero is not accepted here, so even the quickest migration has to record a positive
            // time.
            QVERIFY(records[i].value(u"execution_time").toLongLong() > 0);
            QVERIFY(!records[i].value(u"installed_on").toString().isEmpty());
        }
        // The loop compares the table with the list in the program and would follow a renamed
        // migration without complaint. These literals pin the names themselves. The index is a
        // position counted from 0, not a version.
        QCOMPARE(records[0].value(u"description").toString(), QStringLiteral("init"));
        QCOMPARE(records[1].value(u"description").toString(), QStringLiteral("stock_lookup"));
        QCOMPARE(records[2].value(u"description").toString(), QStringLiteral("stock_totals"));
        QCOMPARE(records.at(4).value(u"description").toString(), QStringLiteral("report_speed"));
        QCOMPARE(records.at(5).value(u"description").toString(), QStringLiteral("stock_exact"));
        QCOMPARE(records.at(6).value(u"description").toString(), QStringLiteral("shop_day"));
        QCOMPARE(records.at(7).value(u"description").toString(), QStringLiteral("writeoff_range"));
        QCOMPARE(records.at(8).value(u"description").toString(), QStringLiteral("stocktake"));
        // Adding a migration moves this end of the list, so the version and the description below
        // change with it.
        QCOMPARE(records.last().value(u"version").toLongLong(), 11);
        QCOMPARE(records.last().value(u"description").toString(), QStringLiteral("posting_id"));
        QVERIFY(schemaText().startsWith("-- Money is stored as integer kopecks"));
        // Foreign key enforcement is a setting of the connection, not of the file, and SQLite
        // leaves it off by default. It must therefore be asked of the connection that open()
        // returned.
        QCOMPARE(db->select(QStringLiteral("PRAGMA foreign_keys")).first().at(0).toLongLong(), 1);
    }

    void secondOpenAppliesNothingAndKeepsData()
    {
        const QString path = freshPath(QStringLiteral("again"));
        // Declared outside the block so that it survives the first connection, which closes at the
        // brace before the file is opened again.
        QList<Row> before;
        {
            auto db = HostDatabase::open(path);
            db->execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Проза')"));
            // A migration that ran twice could leave the same version behind, but its installation
            // time or duration would most likely differ, so these two columns are compared as
            // well.
            before = db->select(
                QStringLiteral("SELECT version, installed_on, execution_time FROM schema_migrations"));
        }
        auto db = HostDatabase::open(path);
        const auto after = db->select(
            QStringLiteral("SELECT version, installed_on, execution_time FROM schema_migrations"));
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].values(), before[i].values());
        QCOMPARE(db->select(QStringLiteral("SELECT name FROM categories")).first().value(u"name").toString(),
            QStringLiteral("Проза"));
    }

    void databaseWithFirstMigrationGetsTheLaterOnes()
    {
        const QString path = freshPath(QStringLiteral("upgrade"));
        {
            // Passing a list of one builds a database as it stood after the first migration. The
            // index checked just below is absent at this stage, which gives the later check its
            // meaning.
            auto db = HostDatabase::open(path, { appMigrations().first() });
            QCOMPARE(db->select(QStringLiteral("SELECT version FROM schema_migrations")).size(), 1);
            QVERIFY(
                !objects(*db, QStringLiteral("index")).contains(QStringLiteral("movements_variant_delta")));
            // The product and the variant are the first rows of their tables and get id 1, which
            // the following statements use.
            db->execute(QStringLiteral("INSERT INTO products (title) VALUES ('Азбука')"));
            db->execute(QStringLiteral("INSERT INTO variants (product_id, name) VALUES (1, 'Основной')"));
            db->execute(QStringLiteral(
                "INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 4, 'receipt')"));
        }
        // Without a list of its own, open() brings the file up to the full set: only the
        // migrations after the first are still to run.
        auto db = HostDatabase::open(path);
        QCOMPARE(db->select(QStringLiteral("SELECT version FROM schema_migrations ORDER BY version")).size(),
            appMigrations().size());
        QVERIFY(objects(*db, QStringLiteral("index")).contains(QStringLiteral("movements_variant_delta")));
        // The receipt of 4 was written before the ledger was rebuilt, so this also shows that the
        // rebuild carried the old rows over.
        QCOMPARE(db->select(QStringLiteral("SELECT qty FROM variant_stock WHERE variant_id = 1"))
                     .first()
                     .value(u"qty")
                     .toDouble(),
            4.0);
        // The kept totals start from the ledger as it was, and follow it from then on.
        db->execute(
            QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, -1.5, 'sale')"));
        // 4 from the old ledger less 1.5 from the new sale gives 2.5. Totals that ignored the
        // earlier rows would stand at -1.5.
        QCOMPARE(db->select(QStringLiteral("SELECT qty FROM stock_totals WHERE variant_id = 1"))
                     .first()
                     .value(u"qty")
                     .toDouble(),
            2.5);
    }

    void bridgeResolvesNamesAndMigratesOncePerProcess()
    {
        const QString folder = m_dir.filePath(QStringLiteral("bridge/config"));
        SqlBridge bridge(folder);
        bridge.addMigrations(QString::fromLatin1(SqlBridge::kConnectionName), appMigrations());
        const QString path = folder + QStringLiteral("/qelbo.db");
        // The load creates the folder and the file and runs the registered migrations. The reset
        // closes the connection at once, so that the file can be replaced below.
        bridge.load(QString::fromLatin1(SqlBridge::kConnectionName)).reset();
        QVERIFY(QFile::exists(path));
        // The file becomes one of the first release: made again with the first migration only.
        for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(path + suffix);
        HostDatabase::open(path, { appMigrations().first() }).reset();

        // The list was consumed by the first load: a reload opens the file as it is.
        auto reloaded = bridge.load(QString::fromLatin1(SqlBridge::kConnectionName));
        // One record means that the reload ran no migration, although the same bridge was given
        // the full list earlier.
        QCOMPARE(reloaded->select(QStringLiteral("SELECT version FROM schema_migrations")).size(), 1);
        reloaded.reset();
        // A new process (a new bridge) brings it up to date again.
        SqlBridge next(folder);
        // The list belongs to one bridge object, so a second bridge on the same folder has to be
        // given it again before its first load.
        next.addMigrations(QString::fromLatin1(SqlBridge::kConnectionName), appMigrations());
        QCOMPARE(next.load(QString::fromLatin1(SqlBridge::kConnectionName))
                     ->select(QStringLiteral("SELECT version FROM schema_migrations"))
                     .size(),
            appMigrations().size());

        // The names lack the scheme, lack a file name, climb out of the folder, or give an
        // absolute path. Each must be refused with an exception rather than resolved to a file.
        for (const char *bad :
            { "qelbo.db", "sqlite:", "sqlite:../qelbo.db", "sqlite:/etc/passwd", "sqlite:.." })
            QVERIFY_THROWS_EXCEPTION(DatabaseError, bridge.load(QString::fromLatin1(bad)));
    }

    void inconsistentBookkeepingFailsAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("tampering");
        QTest::addColumn<QString>("message");
        // Only the success flag changes and the checksum stays right, so the flag alone has to be
        // enough for a refusal.
        QTest::newRow("unfinished") << QByteArray(
            "UPDATE schema_migrations SET success = 0 WHERE version = 2")
                                    << QStringLiteral("применена не полностью");
        // No migration in the program has version 99. The file looks as if a newer program had
        // upgraded it, and must not be opened by this one.
        QTest::newRow("unknown version") << QByteArray(
            "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) VALUES "
            "(99, 'future', 1, x'00', 1)")
                                         << QStringLiteral("миграции 99 здесь нет");
        // Two bytes can never equal a SHA-384 value, which has 48.
        QTest::newRow("changed text")
            << QByteArray("UPDATE schema_migrations SET checksum = x'0102' WHERE version = 1")
            << QStringLiteral("текст изменился");
    }

    void inconsistentBookkeepingFailsAndChangesNothing()
    {
        QFETCH(QByteArray, tampering);
        QFETCH(QString, message);
        const QString path = freshPath(QString::fromLatin1(QTest::currentDataTag()));
        // The database is first created in good order and closed, so the tampering is the only
        // thing wrong with it.
        HostDatabase::open(path).reset();
        tamper(path, tampering.constData());
        // Taken after the tampering, so the comparison at the end covers just the refused open.
        const QByteArray digest = fileDigest(path);
        try {
            HostDatabase::open(path);
            QFAIL("the open should have failed");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // Equal digests mean that not one byte of the main file changed, which also rules out a
        // migration applied before the fault was noticed.
        QCOMPARE(fileDigest(path), digest);
    }

    void failingMigrationIsRolledBackWhole()
    {
        const QString path = freshPath(QStringLiteral("rollback"));
        auto list = appMigrations();
        // The first statement succeeds and the second fails because settings already exists.
        // Without a transaction around the whole migration, half_done would stay behind.
        list.append(
            { 99, QStringLiteral("broken"), "CREATE TABLE half_done (a); CREATE TABLE settings (b);" });
        try {
            HostDatabase::open(path, list);
            QFAIL("the open should have failed");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("table settings already exists")),
                qPrintable(e.message()));
        }
        // This open uses the normal list. Had version 99 been recorded, it would be an unknown
        // version and the open would throw.
        auto db = HostDatabase::open(path);
        QVERIFY(!objects(*db, QStringLiteral("table")).contains(QStringLiteral("half_done")));
        // The count comes out the same whether the earlier migrations survived the failed attempt
        // or are applied by this open.
        QCOMPARE(db->select(QStringLiteral("SELECT version FROM schema_migrations")).size(),
            appMigrations().size());
    }

    void brokenFilesAreReportedAndNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The bytes are left uninitialised because the loop overwrites every one. They differ from
        // run to run, so a failure here may not repeat with the same content.
        QByteArray random(8192, Qt::Uninitialized);
        for (auto &c : random)
            c = char(QRandomGenerator::global()->generate());
        QTest::newRow("random bytes") << random;
        // The 16 bytes of the format's signature include its closing zero, hence the explicit
        // length. With 40 more bytes the file has 56, fewer than the 100 of a full SQLite header,
        // so the signature alone must not be enough.
        QTest::newRow("truncated") << QByteArray("SQLite format 3\0", 16) + QByteArray(40, '\x01');
        QTest::newRow("text file") << QByteArray("Наименование;Цена\nКнига;100\n");
    }

    void brokenFilesAreReportedAndNeverTouched()
    {
        QFETCH(QByteArray, content);
        const QString path
            = freshPath(QStringLiteral("broken-") + QString::fromLatin1(QTest::currentDataTag()));
        // QFile creates no folders, and freshPath points into some that do not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, HostDatabase::open(path));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The content is compared in full, so neither a repair nor a new empty database put in its
        // place would pass.
        QCOMPARE(again.readAll(), content);
    }

    void unusableFolderIsAClearFailure()
    {
        // A plain file stands where a folder is needed, so creating the folders fails for any
        // user. A folder without write permission would not stop an administrator.
        const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        try {
            HostDatabase::open(blocker + QStringLiteral("/config/qelbo.db"));
            QFAIL("the open should have failed");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Не удалось создать папку базы данных")));
        }
    }

    void constraintFailuresInBothBackends_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const struct {
            const char *tag, *sql;
            // SQLite's extended result code: the low byte is 19, a constraint failure, and the
            // next byte tells the kind. CHECK is 19 + 1 * 256 = 275, a foreign key 19 + 3 * 256 =
            // 787, NOT NULL 19 + 5 * 256 = 1299, a trigger 19 + 7 * 256 = 1811 and UNIQUE 19 + 8 *
            // 256 = 2067.
            int code;
            const char *message;
        } cases[] = {
            { "kind", "INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 1, 'transfer')", 275,
                "CHECK constraint failed" },
            { "reason",
                "INSERT INTO stock_movements (variant_id, delta, kind, reason) VALUES (1, -1, 'writeoff', "
                "'stolen')",
                275, "CHECK constraint failed" },
            { "unit", "INSERT INTO products (title, unit) VALUES ('x', 'pcs.')", 275,
                "CHECK constraint failed" },
            { "role", "INSERT INTO users (email, display_name, role) VALUES ('a@b', 'A', 'admin')", 275,
                "CHECK constraint failed" },
            { "field type", "INSERT INTO custom_fields (name, type) VALUES ('Год', 'list')", 275,
                "CHECK constraint failed" },
            { "barcode", "INSERT INTO variants (product_id, name, barcode) VALUES (1, 'B', '4600000000001')",
                2067, "UNIQUE constraint failed: variants.barcode" },
            { "category", "INSERT INTO categories (name) VALUES ('Проза')", 2067,
                "UNIQUE constraint failed: categories.name" },
            { "foreign key", "INSERT INTO variants (product_id, name) VALUES (999, 'x')", 787,
                "FOREIGN KEY constraint failed" },
            { "category in use", "DELETE FROM categories WHERE id = 1", 787,
                "FOREIGN KEY constraint failed" },
            { "not null", "INSERT INTO products (title) VALUES (NULL)", 1299,
                "NOT NULL constraint failed: products.title" },
            { "ledger update", "UPDATE stock_movements SET delta = 100", 1811,
                "stock history is append-only" },
            { "ledger delete", "DELETE FROM stock_movements", 1811, "stock history is append-only" },
        };
        // Every case is run against both backends, so the 12 cases give 24 rows, with tags such as
        // "dev foreign key".
        for (const char *backend : { "host", "dev" })
            for (const auto &c : cases)
                QTest::addRow("%s %s", backend, c.tag)
                    << QString::fromLatin1(backend) << QString::fromUtf8(c.sql) << c.code
                    << QString::fromUtf8(c.message);
    }

    void constraintFailuresInBothBackends()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sql);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The tag contains the backend and the case, so each row starts from an empty database of
        // its own.
        auto db = openBackend(backend, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        // The cases depend on these rows: a name and a barcode to repeat, and a category that a
        // product refers to. The ledger entry matters too, since SQLite triggers fire per row and
        // an update of an empty ledger would succeed.
        db->execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Проза')"));
        db->execute(QStringLiteral("INSERT INTO products (title, category_id) VALUES ('Азбука', 1)"));
        db->execute(QStringLiteral(
            "INSERT INTO variants (product_id, name, barcode) VALUES (1, 'A', '4600000000001')"));
        db->execute(
            QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind) VALUES (1, 5, 'receipt')"));
        try {
            db->execute(sql);
            QFAIL("the statement should have failed");
        } catch (const DatabaseError &e) {
            // The host backend puts a prefix with the result code before SQLite's message, while
            // the dev backend passes the bare message. The code is therefore checked for the host
            // only.
            const QString expected = backend == u"host"
                ? QStringLiteral("error returned from database: (code: %1) %2").arg(code).arg(message)
                : message;
            // Only the start is compared, because SQLite adds the failed constraint after "CHECK
            // constraint failed".
            QVERIFY2(
                e.message().startsWith(expected), qPrintable(e.message() + QStringLiteral(" / ") + expected));
        }
        // The failed statement had no effect; what came before stays.
        QCOMPARE(db->select(QStringLiteral("SELECT qty FROM variant_stock WHERE variant_id = 1"))
                     .first()
                     .value(u"qty")
                     .toDouble(),
            5.0);
        // The barcode and foreign key cases try to add a variant; had one got through, the count
        // would be 2.
        QCOMPARE(
            db->select(QStringLiteral("SELECT count(*) AS n FROM variants")).first().value(u"n").toLongLong(),
            1);
    }

    void resultsAndValueTypes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("host") << QStringLiteral("host");
        QTest::newRow("dev") << QStringLiteral("dev");
    }

    void resultsAndValueTypes()
    {
        QFETCH(QString, backend);
        auto db = openBackend(backend, QStringLiteral("results-") + backend);
        const ExecResult first = db->execute(
            QStringLiteral("INSERT INTO products (title) VALUES (?)"), { QStringLiteral("Азбука") });
        // The product table of a new database is empty, so the ids start at 1 and the next insert
        // gets 2.
        QCOMPARE(first.lastInsertId, 1);
        QCOMPARE(first.rowsAffected, 1);
        const ExecResult second = db->execute(
            QStringLiteral("INSERT INTO products (title) VALUES (?)"), { QStringLiteral("Букварь") });
        QCOMPARE(second.lastInsertId, 2);
        // An update that matches nothing is a success with 0 rows, not an error.
        QCOMPARE(
            db->execute(QStringLiteral("UPDATE products SET title = 'x' WHERE id = 99")).rowsAffected, 0);
        QCOMPARE(db->execute(QStringLiteral("UPDATE products SET archived = 1")).rowsAffected, 2);

        const auto count = db->select(QStringLiteral("SELECT COUNT(*) AS n FROM products"));
        QCOMPARE(count.size(), 1);
        // The key of a result column is its alias in the query.
        QCOMPARE(count.first().keys(), QStringList { QStringLiteral("n") });
        // Integers must arrive as 64-bit values in both backends, neither as text nor as double.
        QCOMPARE(count.first().value(u"n").typeId(), QMetaType::LongLong);

        // Kopecks stay whole numbers; large integers stay exact.
        db->execute(
            QStringLiteral(
                "INSERT INTO variants (product_id, name, sale_price, purchase_price) VALUES (1, 'A', ?, ?)"),
            { qint64(123456), qint64(9007199254740993) });
        const Row v
            = db->select(QStringLiteral("SELECT sale_price, purchase_price, sku FROM variants")).first();
        QCOMPARE(v.value(u"sale_price").typeId(), QMetaType::LongLong);
        QCOMPARE(v.value(u"sale_price").toLongLong(), 123456);
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing
        // through a double on the way in or out would turn it into 9007199254740992.
        QCOMPARE(v.value(u"purchase_price").toLongLong(), qint64(9007199254740993));
        // The insert gave no sku, and NULL must come back as a null value.
        QVERIFY(v.value(u"sku").isNull());

        // A date text compares as text with the engine's date function.
        const auto dated = db->select(QStringLiteral("SELECT date('2025-03-05 10:00:00') = ? AS same"),
            { QStringLiteral("2025-03-05") });
        QCOMPARE(dated.first().value(u"same").toLongLong(), 1);
        // Hostile text is data.
        const QString hostile = QStringLiteral("'; DROP TABLE products; --");
        db->execute(QStringLiteral("INSERT INTO categories (name) VALUES (?)"), { hostile });
        QCOMPARE(db->select(QStringLiteral("SELECT name FROM categories")).first().value(u"name").toString(),
            hostile);
        // The two products are still there, so the bound text was stored and not run as SQL.
        QCOMPARE(
            db->select(QStringLiteral("SELECT COUNT(*) AS n FROM products")).first().value(u"n").toLongLong(),
            2);
    }

    void devStoreKeepsItsImageAsBase64()
    {
        const QString ini = m_dir.filePath(QStringLiteral("dev-roundtrip.ini"));
        {
            // The store is declared before the database and so is destroyed after it. Its
            // destructor writes pending changes to the ini file, which the second store then
            // reads.
            QSettings store(ini, QSettings::IniFormat);
            auto db = DevDatabase::open(&store);
            db->execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Детям')"));
            db->execute(QStringLiteral("INSERT INTO products (title, category_id) VALUES ('Сказки', 1)"));
            // The entry is read while the database is still open, so the image must be in the
            // store once a statement has returned, not only after closing.
            const QString entry = store.value(QLatin1String(DevDatabase::kStoreKey)).toString();
            // By default Qt skips characters that are not base64. This option makes the decoding
            // fail on them, so stray characters cannot go unnoticed.
            const auto image
                = QByteArray::fromBase64Encoding(entry.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            QVERIFY(image);
            QVERIFY(image.decoded.startsWith(QByteArray("SQLite format 3\0", 16)));
            // Encoding the decoded image again must give the same text, which rules out the
            // URL-safe alphabet, missing padding and line breaks.
            QCOMPARE(entry.toLatin1(), image.decoded.toBase64()); // standard alphabet, padded
        }
        QSettings store(ini, QSettings::IniFormat);
        auto db = DevDatabase::open(&store);
        QCOMPARE(db->select(QStringLiteral("SELECT title FROM products")).first().value(u"title").toString(),
            QStringLiteral("Сказки"));
        // Foreign keys stay enforced after reopening and after many saves.
        for (int i = 0; i < 5; ++i)
            db->execute(
                QStringLiteral("INSERT INTO suppliers (name) VALUES (?)"), { QStringLiteral("S%1").arg(i) });
        // Only product 1 exists, so a variant of product 42 must still be refused.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            db->execute(QStringLiteral("INSERT INTO variants (product_id, name) VALUES (42, 'x')")));
    }

    void devStoreRejectsABadEntryAndLeavesIt_data()
    {
        QTest::addColumn<QString>("entry");
        // The characters % and * are outside the base64 alphabet, so this entry already fails at
        // decoding. The next one decodes well and fails because the bytes are no database.
        QTest::newRow("not base64") << QStringLiteral("%%%not*base64%%%");
        QTest::newRow("not a database")
            << QString::fromLatin1(QByteArray("just some bytes, not an image").toBase64());
    }

    void devStoreRejectsABadEntryAndLeavesIt()
    {
        QFETCH(QString, entry);
        QSettings store(m_dir.filePath(QStringLiteral("dev-bad-%1.ini")
                                           .arg(QLatin1String(QTest::currentDataTag()))
                                           .replace(u' ', u'_')),
            QSettings::IniFormat);
        // The entry is in place before the first open, so the dev store finds something to load
        // and must not treat the store as new.
        store.setValue(QLatin1String(DevDatabase::kStoreKey), entry);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, DevDatabase::open(&store));
        // A refused entry keeps its text and is not replaced by an empty database, so whatever was
        // stored there is not lost.
        QCOMPARE(store.value(QLatin1String(DevDatabase::kStoreKey)).toString(), entry);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
