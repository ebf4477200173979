// A till's shop moved onto the database server and back, and the server's copies made with its own
// dump tools: whatever is copied equals its source, and a copy that cannot be whole leaves the
// receiving side as it was.

#include "core/base/texts.h"
#include "core/demo/demo_shop.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/report_queries.h"
#include "core/storage/server_backup.h"
#include "core/storage/server_database.h"
#include "core/storage/shop_transfer.h"

#include "support/test_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed date keeps the shop's trading inside the fixed range that movedShopEqualsTheFile()
// reports on, whatever day the tests run.
const QDateTime kEnd(QDate(2025, 3, 12), QTime(22, 0));

// A small shop that traded for a few weeks: sales, deliveries and write-offs through the
// repository's own postings.
void fillShop(Database &db)
{
    DemoShopOptions o;
    o.variants = 300;
    o.days = 20;
    o.end = kEnd;
    DemoShop(o).fill(db);
}

// The name becomes part of the SQL text as it stands, so it must come from the tests themselves.
qint64 count(Database &db, const QString &table)
{
    return db.select(u"SELECT COUNT(*) FROM "_s + table).first().at(0).toLongLong();
}

// Row counts by table name. The two stock tables are added by hand because they are kept totals,
// not part of copiedTables(), and a move may either copy them or let triggers build them.
QHash<QString, qint64> counts(Database &db)
{
    QHash<QString, qint64> all;
    for (const QString &table :
        shopTransfer::copiedTables() + QStringList { u"stock_totals"_s, u"stock_live"_s })
        all.insert(table, count(db, table));
    return all;
}

QList<QVariantList> rows(Database &db, const QString &sql)
{
    QList<QVariantList> all;
    for (const Row &row : db.select(sql)) {
        QVariantList values;
        for (const QVariant &v : row.values())
            values.append(v.typeId() == QMetaType::Double ? QVariant(qRound64(v.toDouble() * 1000000)) : v);
        all.append(values);
    }
    return all;
}

// One sale as its screens read it: the document, its lines, its payment and its ledger rows.
QList<QVariantList> saleRead(Database &db, qint64 saleId)
{
    const QString id = QString::number(saleId);
    return rows(db,
               u"SELECT id, user_id, subtotal, discount, total, created_at, shift_id FROM sales WHERE id = "_s
                   + id)
        + rows(db,
            u"SELECT id, variant_id, qty, price, discount, total FROM sale_items WHERE sale_id = "_s + id
                + u" ORDER BY id"_s)
        + rows(db, u"SELECT method, amount_kopecks FROM sale_payments WHERE sale_id = "_s + id)
        + rows(db,
            u"SELECT id, variant_id, delta, kind, created_at FROM stock_movements WHERE sale_id = "_s + id
                + u" ORDER BY id"_s);
}

// Ordered by variant, because the lists are compared position by position and neither engine
// promises an order of its own.
QList<QVariantList> totals(Database &db)
{
    return rows(db, u"SELECT variant_id, qty FROM stock_totals ORDER BY variant_id"_s);
}

} // namespace

// Each test starts with its own copy of the filled shop file and a server database of its own,
// both made by init(). Most tests move the file to the server first and then compare the two sides
// through counts(), totals() and saleRead(), which run the same SQL on either engine.
class TestShopTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void movedShopEqualsTheFile_data();
    void movedShopEqualsTheFile();
    void movedShopNumbersNewRowsPastItsIds();
    void textsTravelAsThemselves_data();
    void textsTravelAsThemselves();
    void serverHoldingAShopIsRefused_data();
    void serverHoldingAShopIsRefused();
    void failureMidwayLeavesTheServerEmpty_data();
    void failureMidwayLeavesTheServerEmpty();
    void exportedFileEqualsTheServer();
    void exportRefusesAnExistingFile();
    void dumpRestoredIntoAFreshDatabaseEqualsTheSource();
    void damagedDumpReplacesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HostDatabase> m_file;
    std::unique_ptr<testEngine::ServerScratch> m_scratch;
    std::unique_ptr<ServerDatabase> m_server;
    // Static, so the shop filled in initTestCase() outlives the single tests; they copy the file
    // in it and leave the original untouched.
    static inline std::unique_ptr<QTemporaryDir> s_shopDir;
};

void TestShopTransfer::initTestCase()
{
    // The shop is filled once; each test copies the file.
    s_shopDir = std::make_unique<QTemporaryDir>();
    // The connection ends with this function, so init() copies a file that nothing here still has
    // open.
    auto shop = HostDatabase::open(s_shopDir->filePath(u"shop.db"_s));
    fillShop(*shop);
}

void TestShopTransfer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(u"qelbo.db"_s);
    QVERIFY(QFile::copy(s_shopDir->filePath(u"shop.db"_s), path));
    m_file = HostDatabase::open(path);
    m_scratch = std::make_unique<testEngine::ServerScratch>();
    // The server connection is opened on the scratch database, which therefore has to exist first
    // and be let go last.
    m_server = ServerDatabase::open(m_scratch->connection());
}

void TestShopTransfer::cleanup()
{
    // Connections go before what they stand on: the server connection before the scratch database,
    // and the file's connection before the QTemporaryDir that deletes the folder.
    m_server.reset();
    m_scratch.reset();
    m_file.reset();
    m_dir.reset();
}

void TestShopTransfer::movedShopEqualsTheFile_data()
{
    QTest::addColumn<bool>("owner");
    // The owner of the tables copies the kept totals with their triggers set aside; a till's own
    // role that only may write the tables has them made by the triggers.
    QTest::newRow("owner of the tables") << true;
    QTest::newRow("a role that writes them") << false;
}

void TestShopTransfer::movedShopEqualsTheFile()
{
    QFETCH(bool, owner);
    if (!owner) {
        // Roles belong to the whole server and not to one database, so this one may remain from an
        // earlier run, and CREATE ROLE has no IF NOT EXISTS of its own. The grants cover only
        // tables and sequences that exist at this moment, so they must come after init() has
        // opened the database.
        m_server->executeScript(
            "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'qelbo_till') "
            "THEN CREATE ROLE qelbo_till LOGIN; END IF; END $$; "
            "GRANT ALL ON ALL TABLES IN SCHEMA public TO qelbo_till; "
            "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO qelbo_till; "
            "GRANT CREATE ON SCHEMA public TO qelbo_till");
        // Opens the same database under the other role. If the connection text did not contain
        // user=qelbo, nothing would be replaced and the keptCopied check below would fail.
        m_server
            = ServerDatabase::open(m_scratch->connection().replace(u"user=qelbo"_s, u"user=qelbo_till"_s));
    }
    // Starts below zero so that a first report of 0 rows done is accepted.
    qint64 lastDone = -1;
    qint64 told = 0;
    // Progress may stand still but not go back or pass the total. A failed QVERIFY returns from
    // the lambda only: the failure is recorded while the move itself runs on.
    const shopTransfer::Summary summary
        = shopTransfer::moveShopToServer(*m_file, *m_server, [&](qint64 done, qint64 total, const QString &) {
              QVERIFY(done >= lastDone);
              QVERIFY(done <= total);
              lastDone = done;
              ++told;
          });
    QVERIFY(told > 2);
    QCOMPARE(summary.variants, 300);
    // True only when the kept totals were copied as rows, which the owner of the tables can do.
    QCOMPARE(summary.keptCopied, owner);

    const QHash<QString, qint64> fileCounts = counts(*m_file);
    QCOMPARE(counts(*m_server), fileCounts);
    // Equal counts would also hold for two empty databases; these minimums make sure there was
    // something to move.
    QVERIFY(fileCounts.value(u"sales"_s) > 20);
    QVERIFY(fileCounts.value(u"stock_movements"_s) > 300);
    // For the owner the sum takes in the two stock tables. For the other role it leaves them out,
    // since triggers made those rows and they were not copied.
    QCOMPARE(summary.rows, [&] {
        qint64 n = 0;
        for (auto it = fileCounts.cbegin(); it != fileCounts.cend(); ++it)
            if (owner || shopTransfer::copiedTables().contains(it.key()))
                n += it.value();
        return n;
    }());

    QCOMPARE(totals(*m_server), totals(*m_file));
    const qint64 lastSale = m_file->select(u"SELECT MAX(id) FROM sales"_s).first().at(0).toLongLong();
    // saleRead() returns an empty list for a sale that does not exist, so without this check the
    // next comparison could pass on nothing.
    QVERIFY(!saleRead(*m_file, lastSale).isEmpty());
    QCOMPARE(saleRead(*m_server, lastSale), saleRead(*m_file, lastSale));
    const QString from = u"2025-02-01 00:00:00"_s;
    // The day after the shop's last one: trading runs up to 22:00 on 12 March, which a range
    // ending at midnight of that day would miss.
    const QString to = u"2025-03-13 00:00:00"_s;
    const RangeReport onFile = rangeReport(*m_file, from, to);
    QVERIFY(!onFile.days.isEmpty());
    const RangeReport onServer = rangeReport(*m_server, from, to);
    QCOMPARE(onServer.days, onFile.days);
    // The best sellers list ties in either engine's own order; the quantities in rank are the same.
    const auto ranked = [](const QList<TopSellerRow> &top) {
        QList<double> qtys;
        for (const TopSellerRow &row : top)
            qtys.append(row.qty);
        return qtys;
    };
    QVERIFY(!onFile.top.isEmpty());
    QCOMPARE(ranked(onServer.top), ranked(onFile.top));
    QCOMPARE(onServer.value, onFile.value);
    QCOMPARE(onServer.writeoffs, onFile.writeoffs);
    QCOMPARE(onServer.turnover, onFile.turnover);
    QCOMPARE(onServer.turnoverSearch.size(), onFile.turnoverSearch.size());
}

// Copied rows bring their ids with them, and PostgreSQL does not advance a sequence when an id is
// given explicitly. Unless the move sets the sequences itself, the next insert would take an id
// that is already used. Getting exactly the last id plus one shows they were set.
void TestShopTransfer::movedShopNumbersNewRowsPastItsIds()
{
    shopTransfer::moveShopToServer(*m_file, *m_server);
    const qint64 lastProduct = m_file->select(u"SELECT MAX(id) FROM products"_s).first().at(0).toLongLong();
    const qint64 lastSupplier = m_file->select(u"SELECT MAX(id) FROM suppliers"_s).first().at(0).toLongLong();
    ProductRecord p;
    p.title = u"Новая книга"_s;
    p.variants.append({ 0, QString(), QString(), u"4600000000017"_s, 100, 250 });
    QCOMPARE(saveProduct(*m_server, p), lastProduct + 1);
    const ExecResult supplier
        = m_server->execute(u"INSERT INTO suppliers (name) VALUES (?)"_s, { u"Новый"_s });
    QCOMPARE(supplier.lastInsertId, lastSupplier + 1);
}

void TestShopTransfer::textsTravelAsThemselves_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("quotes and backslashes") << u"Книга \"Сказки\" \\ том 1"_s;
    QTest::newRow("line breaks and tabs") << u"Первая\nвторая\tстрока\r"_s;
    // The first control character after zero and the last one before the space; zero has a row of
    // its own.
    QTest::newRow("control characters") << u"a"_s + QChar(1) + QChar(0x1f) + u"b"_s;
    // PostgreSQL text cannot hold a zero character as such, so this passes only if the storage
    // layer carries it in another form and restores it on reading.
    QTest::newRow("a zero character") << u"до"_s + QChar(0) + u"после"_s;
    // The book symbol takes two UTF-16 units in a QString and four bytes in UTF-8, so cutting or
    // counting by units would break it.
    QTest::newRow("beyond the basic plane") << u"Ёжик 📚 «ёлка»"_s;
    QTest::newRow("looks like JSON") << u"{\"a\": [1, null]}"_s;
}

// Every text reaches the server and comes back into a file as it was, whatever it holds.
void TestShopTransfer::textsTravelAsThemselves()
{
    QFETCH(QString, title);
    const qint64 id = m_file->select(u"SELECT MIN(id) FROM products"_s).first().at(0).toLongLong();
    // Both a title and an author are changed, and a setting after them, so the text goes through
    // more than one column and table.
    m_file->execute(u"UPDATE products SET title = ?, author = ? WHERE id = ?"_s, { title, title, id });
    m_file->execute(
        u"UPDATE settings SET value = ? WHERE key = (SELECT MIN(key) FROM settings)"_s, { title });
    shopTransfer::moveShopToServer(*m_file, *m_server);
    const QString read = u"SELECT title, author FROM products WHERE id = "_s + QString::number(id);
    QCOMPARE(m_server->select(read).first().at(0).toString(), title);
    QCOMPARE(m_server->select(read).first().at(1).toString(), title);
    // The whole table is compared: after the move the server must hold exactly the file's
    // settings, with none of its own besides.
    QCOMPARE(rows(*m_server, u"SELECT key, value FROM settings ORDER BY key"_s),
        rows(*m_file, u"SELECT key, value FROM settings ORDER BY key"_s));
    const QString path = m_dir->filePath(u"back.db"_s);
    shopTransfer::exportServerToFile(*m_server, path);
    auto back = HostDatabase::open(path, {});
    QCOMPARE(back->select(read).first().at(0).toString(), title);
}

// Each row puts a single record into a different table, and one such record is enough for the
// server to count as holding a shop.
void TestShopTransfer::serverHoldingAShopIsRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("a user")
        << u"INSERT INTO users (email, display_name, role) VALUES ('a@b.ru', 'Анна', 'owner')"_s;
    QTest::newRow("a product") << u"INSERT INTO products (title) VALUES ('Книга')"_s;
    QTest::newRow("a supplier") << u"INSERT INTO suppliers (name) VALUES ('Поставщик')"_s;
    QTest::newRow("a shift") << u"INSERT INTO shifts (opened_at) VALUES ('2025-03-01 08:00:00')"_s;
}

void TestShopTransfer::serverHoldingAShopIsRefused()
{
    QFETCH(QString, statement);
    m_server->execute(statement);
    // Taken after the insert, so the comparison at the end also shows that the existing record
    // survived the refusal.
    const QHash<QString, qint64> before = counts(*m_server);
    try {
        shopTransfer::moveShopToServer(*m_file, *m_server);
        QFAIL("a server holding a shop took another");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), texts::shopTransfer::serverHoldsShop());
    }
    QCOMPARE(counts(*m_server), before);
}

void TestShopTransfer::failureMidwayLeavesTheServerEmpty_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("repair");
    // The last table named by the progress reports when the move fails; empty where the failure
    // comes after the tables and belongs to none of them.
    QTest::addColumn<QString>("refusedIn");
    // The file's engine keeps any text in a number column; the server refuses it, late in the copy.
    QTest::newRow("a text for a number")
        << u"UPDATE sale_payments SET amount_kopecks = 'много' WHERE id = (SELECT MAX(id) FROM sale_payments)"_s
        << u"UPDATE sale_payments SET amount_kopecks = 0 WHERE amount_kopecks = 'много'"_s
        << u"sale_payments"_s;
    // A line of a variant that is not there (written with the file's references off): refused when
    // the references are checked, after the last table.
    QTest::newRow("a reference to nothing")
        << u"UPDATE sale_items SET variant_id = 999999 WHERE id = (SELECT MAX(id) FROM sale_items)"_s
        << u"UPDATE sale_items SET variant_id = (SELECT MIN(id) FROM variants) WHERE variant_id = 999999"_s
        << QString();
}

void TestShopTransfer::failureMidwayLeavesTheServerEmpty()
{
    QFETCH(QString, damage);
    QFETCH(QString, repair);
    QFETCH(QString, refusedIn);
    // With references enforced, SQLite would reject the second row's damage and there would be
    // nothing bad to move.
    m_file->execute(u"PRAGMA foreign_keys = OFF"_s);
    m_file->execute(damage);
    QString lastTable;
    try {
        // Some reports come without a table name, so the last name that was given is kept.
        shopTransfer::moveShopToServer(*m_file, *m_server,
            [&](qint64, qint64, const QString &table) { lastTable = table.isEmpty() ? lastTable : table; });
        QFAIL("a row the server refuses was moved");
    } catch (const AppError &e) {
        // With an empty reason the text is just its fixed beginning, so the check holds whatever
        // detail the server adds.
        QVERIFY2(e.message().startsWith(texts::shopTransfer::moveFailed(QString())), qPrintable(e.message()));
    }
    if (!refusedIn.isEmpty())
        QCOMPARE(lastTable, refusedIn);
    // The tables copied before the failure must be empty again as well. Only settings is allowed
    // to hold rows.
    const QHash<QString, qint64> left = counts(*m_server);
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        if (it.key() != u"settings")
            QVERIFY2(it.value() == 0, qPrintable(it.key()));
    // And it can be moved once the row is put right.
    m_file->execute(repair);
    // SQLite does not recheck stored rows when this is switched on; it is the repair before it
    // that makes the file whole.
    m_file->execute(u"PRAGMA foreign_keys = ON"_s);
    // Works only if the failed attempt left nothing that would make the server count as holding a
    // shop.
    shopTransfer::moveShopToServer(*m_file, *m_server);
    QCOMPARE(counts(*m_server), counts(*m_file));
}

void TestShopTransfer::exportedFileEqualsTheServer()
{
    shopTransfer::moveShopToServer(*m_file, *m_server);
    // QTemporaryDir makes its folder for the owner alone. Rights for group and others are added
    // first, so that an export which narrowed them would be noticed.
    QVERIFY(QFile::setPermissions(m_dir->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    // Read back and not assumed, because QFileInfo also reports the current user's rights, which
    // were not among the flags set above.
    const QFileDevice::Permissions folderRights = QFileInfo(m_dir->path()).permissions();
    const QString path = m_dir->filePath(u"exported.db"_s);
    shopTransfer::exportServerToFile(*m_server, path);
    // Nothing is left beside it, and the folder chosen keeps its rights.
    QVERIFY(
        QDir(m_dir->path()).entryList({ u".qelbo-export*"_s }, QDir::AllEntries | QDir::Hidden).isEmpty());
    QCOMPARE(QFileInfo(m_dir->path()).permissions(), folderRights);
    auto exported = HostDatabase::open(path, {});
    QCOMPARE(counts(*exported), counts(*m_file));
    QCOMPARE(totals(*exported), totals(*m_file));
    const qint64 lastSale = m_file->select(u"SELECT MAX(id) FROM sales"_s).first().at(0).toLongLong();
    QCOMPARE(saleRead(*exported, lastSale), saleRead(*m_file, lastSale));
    // The schema versions are compared too, so the exported file counts as being at the same
    // version as the one it came from.
    QCOMPARE(rows(*exported, u"SELECT version FROM schema_migrations ORDER BY version"_s),
        rows(*m_file, u"SELECT version FROM schema_migrations ORDER BY version"_s));
    // No result is looked at: a shop that does not pass shows itself by an exception, which fails
    // the test.
    shopTransfer::checkShop(*exported);
}

void TestShopTransfer::exportRefusesAnExistingFile()
{
    const QString path = m_dir->filePath(u"taken.db"_s);
    QFile taken(path);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    QVERIFY_THROWS_EXCEPTION(AppError, shopTransfer::exportServerToFile(*m_server, path));
    QVERIFY(taken.open(QIODevice::ReadOnly));
    // An AppError alone would not prove the file was spared; its content has to be the same as
    // before.
    QCOMPARE(taken.readAll(), QByteArray("mine"));
}

void TestShopTransfer::dumpRestoredIntoAFreshDatabaseEqualsTheSource()
{
    if (!serverBackup::available())
        QSKIP("pg_dump and pg_restore are not installed here");
    shopTransfer::moveShopToServer(*m_file, *m_server);
    const QString connection = m_scratch->connection();
    // The backups folder is not created by the test, so writeDump() has to make it.
    const QString dump
        = serverBackup::writeDump(connection, m_dir->filePath(u"backups"_s), QDateTime::currentDateTimeUtc());
    QVERIFY(dump.endsWith(u".dump"_s));
    QVERIFY(QFileInfo(dump).size() > 0);

    const QString name = serverBackup::databaseName(connection);
    // Returns the connection text of the database it has just made, which is opened below like an
    // ordinary one.
    const QString fresh = serverBackup::restoreIntoFresh(connection, dump, name + u"_fresh"_s);
    {
        // The braces end this connection before replaceWithFresh() runs: PostgreSQL refuses to
        // rename a database that other sessions are connected to.
        auto restored = ServerDatabase::open(fresh);
        QCOMPARE(counts(*restored), counts(*m_server));
        QCOMPARE(totals(*restored), totals(*m_server));
        const qint64 lastSale = m_file->select(u"SELECT MAX(id) FROM sales"_s).first().at(0).toLongLong();
        QCOMPARE(saleRead(*restored, lastSale), saleRead(*m_server, lastSale));
    }

    // Put in place once no till holds the database: the old one stays under its kept name.
    m_server.reset();
    serverBackup::replaceWithFresh(connection, name + u"_fresh"_s, name + u"_kept"_s);
    auto replaced = ServerDatabase::open(connection);
    // Compared with the file, since the server connection used for comparison above has been
    // closed; the move made the two equal.
    QCOMPARE(counts(*replaced), counts(*m_file));
    auto kept = ServerDatabase::open(serverBackup::withDatabase(connection, name + u"_kept"_s), {});
    QCOMPARE(counts(*kept), counts(*m_file));
    // A database cannot be dropped while a session is connected to it, so the connections are
    // closed first.
    kept.reset();
    replaced.reset();
    // The drop is sent from another database, because a session cannot drop the one it is
    // connected to. The name goes in without quotes, so it must be a plain lower-case identifier.
    auto admin = ServerDatabase::open(testEngine::clusterConnection(), {});
    admin->executeScript(QStringLiteral("DROP DATABASE %1_kept").arg(name).toUtf8());
}

void TestShopTransfer::damagedDumpReplacesNothing()
{
    if (!serverBackup::available())
        QSKIP("pg_dump and pg_restore are not installed here");
    shopTransfer::moveShopToServer(*m_file, *m_server);
    const QString connection = m_scratch->connection();
    const QString dump
        = serverBackup::writeDump(connection, m_dir->filePath(u"backups"_s), QDateTime::currentDateTimeUtc());
    QFile file(dump);
    // Half a dump still starts like a proper one, so the restore gets going before it fails and
    // has a half-made database to remove.
    QVERIFY(file.resize(file.size() / 2));
    const QString name = serverBackup::databaseName(connection);
    QVERIFY_THROWS_EXCEPTION(AppError, serverBackup::restoreIntoFresh(connection, dump, name + u"_fresh"_s));
    auto admin = ServerDatabase::open(testEngine::clusterConnection(), {});
    // pg_database lists the databases of the whole server, so the search works from whichever one
    // the connection is to.
    QVERIFY(
        admin->select(u"SELECT 1 FROM pg_database WHERE datname = ?"_s, { name + u"_fresh"_s }).isEmpty());
    // The source was connected throughout and must still hold the full shop.
    QCOMPARE(counts(*m_server), counts(*m_file));
}

QTEST_GUILESS_MAIN(TestShopTransfer)
#include "tst_shop_transfer.moc"
