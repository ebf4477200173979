// What every storage engine must do alike, run once on the file and once on the database server
// from this same code (see testEngine): the schema and its bookkeeping, the value types, ids,
// transactions and savepoints, the ledger that refuses changes, the totals its triggers keep, the
// stamped times and the one rounding of a quantity times a price.
#include "core/base/exact_amounts.h"
#include "core/storage/document_time.h"
#include "core/storage/migration.h"
#include "core/storage/savepoint.h"
#include "core/storage/server_database.h"
#include "core/storage/stock_documents.h"

#include "support/repository_fixture.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The list for the engine this run uses; the fixture's bookkeeping is compared with it.
QList<Migration> engineMigrations()
{
    return testEngine::onServer() ? serverMigrations() : appMigrations();
}

// Needs a query that returns a row. An SQL NULL reads as 0 here, so tests that care about NULL
// look at the value itself.
qint64 scalar(Database &db, const QString &sql, const Params &params = {})
{
    return db.select(sql, params).first().at(0).toLongLong();
}

// The ledger's own sum per variant against the two tables its triggers keep.
void verifyTotalsFollowLedger(Database &db)
{
    // The ledger's sum is rounded to 6 places so that the residue of adding binary fractions is no
    // difference. A variant without movements or without a stock_totals row reads as 0, while live
    // has no COALESCE, so that a missing stock_live row stays NULL.
    const QList<Row> rows
        = db.select(u"SELECT v.id, COALESCE((SELECT round(SUM(delta), 6) FROM stock_movements m WHERE "
                    u"m.variant_id = v.id), 0) "
                    "AS ledger, COALESCE(t.qty, 0) AS kept, l.qty AS live, p.archived FROM variants v "
                    "JOIN products p ON p.id = v.product_id LEFT JOIN stock_totals t ON t.variant_id = v.id "
                    "LEFT JOIN stock_live l ON l.variant_id = v.id ORDER BY v.id"_s);
    // Without a variant the loop would check nothing and pass. A failed check here returns from
    // this helper only; the calling test is marked as failed but goes on.
    QVERIFY(!rows.isEmpty());
    for (const Row &row : rows) {
        QCOMPARE(row.value(u"kept").toDouble(), row.value(u"ledger").toDouble());
        // Archiving a product takes its variants out of stock_live, while stock_totals goes on
        // matching the ledger for them.
        if (row.value(u"archived").toLongLong() == 0)
            QCOMPARE(row.value(u"live").toDouble(), row.value(u"ledger").toDouble());
        else
            QVERIFY(row.value(u"live").isNull());
    }
}

} // namespace

// The slots do not depend on one another: those that write make their own fixture, and the
// rounding rows share one because they store nothing.
class TestStorageEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyMigrationIsRecordedWithItsChecksum()
    {
        RepositoryFixture f;
        const QList<Migration> migrations = engineMigrations();
        const QList<Row> records = f.db->select(
            u"SELECT version, description, success, checksum, execution_time FROM schema_migrations "
            "ORDER BY version"_s);
        QCOMPARE(records.size(), migrations.size());
        for (int i = 0; i < migrations.size(); ++i) {
            QCOMPARE(records[i].value(u"version").toLongLong(), migrations[i].version);
            QCOMPARE(records[i].value(u"description").toString(), migrations[i].description);
            QCOMPARE(records[i].value(u"success").toLongLong(), 1);
            // The SHA-384 is taken over the migration's exact bytes, so even a changed space in a
            // recorded migration gives another checksum.
            QCOMPARE(records[i].value(u"checksum").toByteArray(),
                QCryptographicHash::hash(migrations[i].sql, QCryptographicHash::Sha384));
            QVERIFY(records[i].value(u"execution_time").toLongLong() > 0);
        }
        // The engines run the same versions under the same names.
        const QList<Migration> file = appMigrations();
        // Both lists are compared whichever engine is running. Their SQL is left out, since each
        // is written for its own engine.
        const QList<Migration> server = serverMigrations();
        QCOMPARE(server.size(), file.size());
        for (int i = 0; i < file.size(); ++i) {
            QCOMPARE(server[i].version, file[i].version);
            QCOMPARE(server[i].description, file[i].description);
        }
    }

    void valuesComeBackWithTheirTypes()
    {
        // The new database has no variants, which is why COUNT gives 0 and SUM gives NULL below.
        RepositoryFixture f;
        // The parameters bind in order: 2^40, which does not fit in 32 bits, a fraction that
        // binary cannot hold exactly, non-ASCII text and a null.
        const Row row = f.db->select(u"SELECT ? AS i, ? AS d, ? AS t, ? AS n, COUNT(*) AS c, "
                                     "SUM(purchase_price) AS s, 7 / 2 AS q FROM variants"_s,
                                { qint64(1) << 40, 0.1, u"Пушкин «Онегин»"_s, QVariant() })
                            .first();
        // The type is checked apart from the value because toLongLong() would also convert a text
        // or a double without complaint.
        QCOMPARE(row.value(u"i").typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(u"i").toLongLong(), qint64(1) << 40);
        QCOMPARE(row.value(u"d").typeId(), QMetaType::Double);
        QCOMPARE(row.value(u"d").toDouble(), 0.1);
        QCOMPARE(row.value(u"t").toString(), u"Пушкин «Онегин»"_s);
        QVERIFY(row.value(u"n").isNull());
        QCOMPARE(row.value(u"c").typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(u"c").toLongLong(), 0);
        QVERIFY(row.value(u"s").isNull());
        // Two integers divide as integers, so 7 / 2 is 3 and not 3.5.
        QCOMPARE(row.value(u"q").toLongLong(), 3);
    }

    void insertsTellTheirIdAndChanges()
    {
        RepositoryFixture f;
        const ExecResult first = f.db->execute(u"INSERT INTO categories (name) VALUES (?)"_s, { u"Проза"_s });
        const ExecResult second
            = f.db->execute(u"INSERT INTO categories (name) VALUES (?)"_s, { u"Поэзия"_s });
        QVERIFY(first.lastInsertId > 0);
        QCOMPARE(second.lastInsertId, first.lastInsertId + 1);
        QCOMPARE(second.rowsAffected, 1);
        // The name is already taken, so the row is skipped without an exception; zero changed rows
        // is how a caller learns of it.
        const ExecResult ignored
            = f.db->execute(u"INSERT OR IGNORE INTO categories (name) VALUES (?)"_s, { u"Проза"_s });
        QCOMPARE(ignored.rowsAffected, 0);
        QCOMPARE(f.count(u"categories"_s), 2);
        QCOMPARE(f.db->execute(u"UPDATE categories SET name = name || '!'"_s).rowsAffected, 2);
        // A query changes nothing and must say 0, not repeat the 2 of the update just before it,
        // which SQLite's own change counter would still hold.
        QCOMPARE(f.db->execute(u"SELECT * FROM categories"_s).rowsAffected, 0);
        // A row whose id was given, as the catalogue's batches give them: the next the engine numbers
        // comes after it.
        f.db->execute(u"INSERT INTO products (id, title) VALUES (?, ?)"_s, { qint64(50), u"Взятый номер"_s });
        // After the given id 50 the next is 51. A PostgreSQL sequence does not move by itself when
        // an id is supplied, so this has to hold there too.
        QCOMPARE(
            f.db->execute(u"INSERT INTO products (title) VALUES (?)"_s, { u"Следующий"_s }).lastInsertId, 51);
    }

    void transactionsAndSavepointsNest()
    {
        RepositoryFixture f;
        {
            // Leaving the block without commit() undoes the insert.
            Transaction t(*f.db);
            f.db->execute(u"INSERT INTO categories (name) VALUES ('a')"_s);
        } // rolled back
        QCOMPARE(f.count(u"categories"_s), 0);
        {
            Savepoint alone(*f.db); // on its own it is a transaction
            f.db->execute(u"INSERT INTO categories (name) VALUES ('b')"_s);
            // With no transaction around it, release() makes the row permanent, as commit() would.
            alone.release();
        }
        QCOMPARE(f.count(u"categories"_s), 1);
        {
            Transaction t(*f.db);
            f.db->execute(u"INSERT INTO categories (name) VALUES ('c')"_s);
            {
                // PostgreSQL refuses every further statement of a transaction after an error until
                // it goes back to a savepoint. Undoing this one as it leaves its block is what
                // lets the outer commit() succeed.
                Savepoint failing(*f.db);
                f.db->execute(u"INSERT INTO categories (name) VALUES ('d')"_s);
                // 'c' was inserted by the outer transaction and is not yet committed, and it still
                // counts as a duplicate.
                QVERIFY_THROWS_EXCEPTION(
                    DatabaseError, f.db->execute(u"INSERT INTO categories (name) VALUES ('c')"_s));
            } // only its own row goes
            t.commit();
        }
        // 'b' from the lone savepoint and 'c' from the outer transaction remain; 'a' and 'd' are
        // gone.
        QCOMPARE(f.db->select(u"SELECT name FROM categories ORDER BY name"_s).size(), 2);
        QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM categories WHERE name = 'd'"_s), 0);
    }

    void ledgerRefusesChangesAndDuplicatesKeepTheirCode()
    {
        RepositoryFixture f;
        const qint64 variant = f.firstVariant(f.addProduct(u"Книга"_s, {}, { u"4600000000017"_s }));
        f.addMovement(variant, 3);
        // Caught by hand instead of with the throwing macro, because the code and the message are
        // examined too.
        try {
            f.db->execute(u"UPDATE stock_movements SET delta = 5"_s);
            QFAIL("the ledger took an update");
        } catch (const DatabaseError &e) {
            // The same number is expected on either engine, so code that tests it need not know
            // which one it runs on.
            QCOMPARE(e.code(), 1811);
            QVERIFY2(e.message().contains(u"append-only"_s), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.db->execute(u"DELETE FROM stock_movements"_s));
        try {
            f.addProduct(u"Другая"_s, {}, { u"4600000000017"_s });
            QFAIL("a second variant took the same barcode");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.code(), 2067);
        }
        // The opening movement is still the ledger's one row after the refused update, the refused
        // delete and the refused product.
        QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM stock_movements"_s), 1);
    }

    void triggersKeepTotalsWithTheLedger()
    {
        RepositoryFixture f;
        // The 5 is the minimum stock, which the counts of low stock below are measured against.
        const qint64 product = f.addProduct(u"Чай"_s, {}, { u"1"_s, u"2"_s }, 5);
        const QList<qint64> variants = f.variantIds(product);
        // The three movements of the first variant cancel out, 0.1 + 0.3 - 0.4 = 0, a sum in which
        // binary fractions can leave a residue; the second variant ends at 2.5.
        f.addMovement(variants[0], 0.1);
        f.addMovement(variants[0], 0.3);
        f.addMovement(variants[0], -0.4, u"writeoff"_s, {}, u"lost"_s);
        f.addMovement(variants[1], 2.5);
        verifyTotalsFollowLedger(*f.db);
        // Both 0 and 2.5 are below the minimum of 5.
        QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM stock_live WHERE qty < min_stock"_s), 2);
        // Archiving must remove the stock_live rows; the next check expects NULL there and
        // unchanged totals.
        f.db->execute(u"UPDATE products SET archived = 1 WHERE id = ?"_s, { product });
        verifyTotalsFollowLedger(*f.db);
        // Coming back from the archive must restore the rows with the right quantities, although
        // no movement is written.
        f.db->execute(u"UPDATE products SET archived = 0, min_stock = 1 WHERE id = ?"_s, { product });
        f.db->execute(u"UPDATE variants SET sale_price = 999 WHERE id = ?"_s, { variants[1] });
        verifyTotalsFollowLedger(*f.db);
        // stock_live keeps its own copy of the sale price, which has to follow the change in
        // variants.
        QCOMPARE(
            scalar(*f.db, u"SELECT sale_price FROM stock_live WHERE variant_id = ?"_s, { variants[1] }), 999);
        // With the minimum now 1, the variant at 0 is low and the one at 2.5 is not.
        QCOMPARE(scalar(*f.db, u"SELECT COUNT(*) FROM stock_live WHERE qty < min_stock"_s), 1);
    }

    void documentsAreStampedInUtcText()
    {
        RepositoryFixture f;
        f.openShift();
        const qint64 variant = f.firstVariant(f.addProduct(u"Книга"_s));
        {
            // While this object lives, documents carry its time. The receipt after the block is
            // stamped with the current time again, so the block's end matters.
            DocumentTime at(QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC));
            postReceipt(*f.db, { { variant, 2, 100 } }, std::nullopt, {}, std::nullopt);
        }
        postReceipt(*f.db, { { variant, 1, 100 } }, std::nullopt, {}, std::nullopt);
        const QList<Row> rows = f.db->select(
            u"SELECT created_at, datetime(created_at, 'localtime') AS local FROM receipts ORDER BY id"_s);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(u"created_at").toString(), u"2026-03-01 23:30:00"_s);
        const QDateTime utc = QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC);
        // Compared with Qt's own conversion, so the check holds in whatever time zone the tests
        // run.
        QCOMPARE(rows[0].value(u"local").toString(), utc.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        static const QRegularExpression stamp(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
        const QString now = rows[1].value(u"created_at").toString();
        QVERIFY2(stamp.match(now).hasMatch(), qPrintable(now));
        // fromString() takes the text as local time, so the date and time are put together again
        // as UTC before comparing. The stamp may differ from now by less than 600 seconds.
        const QDateTime read = QDateTime::fromString(now, u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY(
            qAbs(QDateTime(read.date(), read.time(), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc())) < 600);
    }

    void grossKopecksRoundsAsTheDocuments_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<qint64>("price");
        // Exactly at the half, either sign, and just beside it; large prices; the limits.
        const QList<std::pair<double, qint64>> cases { { 0.5, 1 }, { -0.5, 1 }, { 1.5, 1 }, { -1.5, 1 },
            { 2.5, 1 }, { -2.5, 1 }, { 0.141, 12500 }, { 0.7, 45 }, { 0.005, 100 }, { -0.005, 100 },
            { 0.001, 500 }, { -0.001, 500 }, { 0.001, 1500 }, { -0.001, 1500 }, { 0.003, 2500 },
            { 1.001, 499 }, { 1.001, 501 }, { 0.1235, 1000 }, { 0.0005, 1000 }, { 12.345, 10 }, { 3, 33333 },
            { 0.333, 3 }, { 999999.999, 999999999 }, { -999999.999, 999999999 }, { 1e16, 5 }, { -1e16, 5 },
            { 1e16, -5 }, { 0, 100 }, { 7, 0 }, { 2, -150 }, { 0.5, -1 } };
        // The %g in the row's name keeps six significant digits, so 999999.999 shows as 1e+06; the
        // test itself gets the full values.
        for (const auto &[qty, price] : cases)
            QTest::addRow("%g x %lld", qty, static_cast<long long>(price)) << qty << price;
    }
    void grossKopecksRoundsAsTheDocuments()
    {
        QFETCH(double, qty);
        QFETCH(qint64, price);
        // Static, so all rows share one database; building one per row would gain nothing for a
        // function that only calculates.
        static RepositoryFixture f;
        // The measure is the C++ function, not a listed figure: the SQL side must agree with it to
        // the kopeck, or sums made in queries would differ from those made in code.
        QCOMPARE(scalar(*f.db, u"SELECT gross_kopecks(?, ?)"_s, { qty, price }), grossKopecks(qty, price));
        // An unknown quantity stays unknown and does not become an amount of 0.
        QVERIFY(f.db->select(u"SELECT gross_kopecks(NULL, ?)"_s, { price }).first().at(0).isNull());
    }

    // The server's refusals in the shop's words, with the server's own after them.
    void serverFailuresAreWorded()
    {
        if (!testEngine::onServer())
            QSKIP("the file engine has no server to miss");
        const QString cluster = testEngine::clusterConnection();
        QString missing = cluster;
        // Only the database name changes; host and user stay, so the server answers and the
        // missing database is the one thing wrong.
        missing.replace(QRegularExpression(u"dbname=\\S+"_s), u"dbname=qelbo_nowhere"_s);
        try {
            ServerDatabase::open(missing);
            QFAIL("a missing database opened");
        } catch (const DatabaseError &e) {
            // Only the beginning is compared, since the rest is the server's own message and can
            // vary with its version and language.
            QVERIFY2(e.message().startsWith(u"База данных не подготовлена: "_s), qPrintable(e.message()));
        }
        try {
            // Nothing is expected to listen on port 1, and the timeout limits the wait to 5
            // seconds where the attempt is not refused at once.
            ServerDatabase::open(u"host=127.0.0.1 port=1 dbname=x connect_timeout=5"_s);
            QFAIL("a closed port answered");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().startsWith(u"Сервер не отвечает: "_s), qPrintable(e.message()));
        }
        // PostgreSQL numbers its versions as major x 10000 + minor, so 120014 is 12.14.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ServerDatabase::checkServerVersion(120014));
        try {
            // Called a second time to read the wording, because the macro above does not hand over
            // the exception it caught.
            ServerDatabase::checkServerVersion(120014);
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), u"Сервер PostgreSQL 12.14 слишком старый: нужна версия 13 или новее"_s);
        }
        // The lowest version accepted, 13.0, must pass without an exception.
        ServerDatabase::checkServerVersion(130000);
    }
};

QTEST_GUILESS_MAIN(TestStorageEngine)
#include "tst_storage_engine.moc"
