// The query planner's statistics on real files, kept by the application alone: a new file and one
// never analysed get them on opening, a migration and the bulk writes (the sample shop, an import)
// refresh them, and closing refreshes those of tables that grew by hand. Without them the stock list
// of a large catalogue picks an index that only filters and sorts it whole.
#include "core/demo/demo_shop.h"
#include "core/exchange/catalogue_exchange.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/migration.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

bool hasStatistics(Database &db)
{
    return !db.select(u"SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'"_s).isEmpty();
}

// The rows the statistics say the table holds (the largest of its indexes' counts); -1 without any.
qint64 analysedRows(Database &db, const QString &table)
{
    qint64 rows = -1;
    if (!hasStatistics(db))
        return rows;
    for (const Row &row :
        db.select(u"SELECT stat FROM sqlite_stat1 WHERE tbl = ? AND idx IS NOT NULL"_s, { table }))
        rows = std::max(rows, row.value(u"stat").toString().section(u' ', 0, 0).toLongLong());
    return rows;
}

void addProducts(Database &db, int count)
{
    for (int i = 0; i < count; ++i) {
        ProductRecord p;
        p.title = u"Книга %1"_s.arg(i);
        p.author = i % 2 ? u"Чехов"_s : QString();
        p.variants.append({ 0, QString(), QString(), QString(), 100, 250 });
        saveProduct(db, p);
    }
}

} // namespace

class TestPlannerStatistics : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    int m_files = 0;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"qelbo-%1.db"_s.arg(++m_files));
    }

    void newFileIsAnalysed()
    {
        const auto db = HostDatabase::open(m_path);
        QVERIFY(hasStatistics(*db));
    }

    // A file whose statistics are gone, or whose schema a migration changes, is analysed on opening,
    // so the products written before count.
    void analysedOnOpening_data()
    {
        QTest::addColumn<bool>("migrating");
        // Statistics gone altogether; statistics of the empty file, then a migration.
        QTest::newRow("never analysed") << false;
        QTest::newRow("migrated") << true;
    }
    void analysedOnOpening()
    {
        QFETCH(bool, migrating);
        QList<Migration> older = appMigrations();
        if (migrating)
            older.removeLast();
        {
            const auto db = HostDatabase::open(m_path, older);
            addProducts(*db, 40);
        }
        // Past the application, so that only the next opening can bring the statistics back.
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &raw), SQLITE_OK);
        const char *forget = migrating ? "DELETE FROM sqlite_stat1" : "DROP TABLE sqlite_stat1";
        QCOMPARE(sqlite3_exec(raw, forget, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);

        const auto db = HostDatabase::open(m_path);
        QCOMPARE(analysedRows(*db, u"products"_s), 40);
    }

    // A whole catalogue written at once is analysed before the first read of it, every row counted:
    // statistics sampled from the first thousand rows mislead the planner as much as none.
    void analysedAfterBulkWrites_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("sample shop") << false;
        QTest::newRow("import") << true;
    }
    void analysedAfterBulkWrites()
    {
        QFETCH(bool, import);
        const auto db = HostDatabase::open(m_path);
        if (import) {
            ImportTable table;
            table.columns = QStringList { importColumns().first() };
            for (int i = 0; i < 1500; ++i)
                table.rows.append({ u"Повесть %1"_s.arg(i) });
            QCOMPARE(importProducts(*db, table, std::nullopt), 1500);
        } else {
            DemoShopOptions options;
            options.variants = 1500;
            options.days = 2;
            DemoShop(options).fill(*db);
        }
        const qint64 variants
            = db->select(u"SELECT count(*) AS n FROM variants"_s).first().value(u"n").toLongLong();
        QCOMPARE(analysedRows(*db, u"variants"_s), variants);
        QCOMPARE(analysedRows(*db, u"products"_s),
            db->select(u"SELECT count(*) AS n FROM products"_s).first().value(u"n").toLongLong());
    }

    // Products entered one by one never pass through a bulk write; closing the file lets the engine
    // notice that the table the stock list read has grown.
    void grownTablesAnalysedOnClosing()
    {
        {
            const auto db = HostDatabase::open(m_path);
            addProducts(*db, 60);
            QCOMPARE(listStock(*db).size(), 60);
            QCOMPARE(analysedRows(*db, u"products"_s), -1);
        }
        const auto db = HostDatabase::open(m_path);
        QCOMPARE(analysedRows(*db, u"products"_s), 60);
    }
};

QTEST_GUILESS_MAIN(TestPlannerStatistics)
#include "tst_planner_statistics.moc"
