// A disk that refuses writes: full (PRAGMA max_page_count holds the file at its size), a read-only
// file, a failing disk. Every family of writes (a sale, a product, an import, a settings list) fails
// with its own clear sentence, leaves the file as it was, and writes again once there is room. A file
// spoiled before the start (a folder in its place, no permission, a read-only folder, garbage, a
// damaged page) and a file another program holds are said in their own sentences too, never in the
// engine's words, which go to the log.

#include "support/file_permissions.h"
#include "support/storage_wait.h"

#include "core/base/texts.h"
#include "core/exchange/catalogue_exchange.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_writer.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "core/storage/storage_failure.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <unistd.h>

namespace {

enum class Family { Sale, Product, Import, Category };

// One write of the family; n makes each one new (a title, a name, a barcode).
void writeOnce(Family family, Database &db, int n)
{
    // Long texts: a write that needs a page of its own finds the cap sooner than a few bytes would.
    const QString title = QStringLiteral("Книга %1 ").arg(n) + QString(120, u'ж');
    switch (family) {
    case Family::Sale: {
        const qint64 variant = db.select(QStringLiteral("SELECT MIN(id) AS id FROM variants"))
                                   .first()
                                   .value(u"id")
                                   .toLongLong();
        if (!openShiftOfTill(db))
            openShift(db, 0, std::nullopt);
        postSale(db, { { variant, 1, 15000, 0 } }, 0, std::nullopt);
        break;
    }
    case Family::Product: {
        ProductRecord p;
        p.title = title;
        p.variants.append(
            { 0, QString(), QString(), QStringLiteral("46%1").arg(n, 11, 10, QChar(u'0')), 100, 250 });
        saveProduct(db, p);
        break;
    }
    case Family::Import: {
        ImportTable table;
        table.columns = { importColumns().at(0), importColumns().at(5), importColumns().at(9) };
        table.rows = { { title, QStringLiteral("47%1").arg(n, 11, 10, QChar(u'0')), QStringLiteral("3") } };
        importProducts(db, table, std::nullopt);
        break;
    }
    case Family::Category:
        createCategory(db, title);
        break;
    }
}

// What the screen is told when the family's write meets a failure worded `reason`.
QString failureOf(Family family, const QString &reason)
{
    // An import of one record stops at its first record with nothing kept.
    return family == Family::Import ? texts::errors::importStopped(1, 0, reason) : reason;
}

// Runs the work on the storage thread as a screen would; the error text the screen gets, or empty.
template <typename Fn> QString attempt(Storage &storage, Fn fn)
{
    return storageWait::error(storage, std::move(fn));
}

// How the file is spoiled before the program opens it.
enum class Spoil { FolderInPlace, NoPermission, ReadOnlyFolder, Garbage, DamagedPage };

// Another program's connection holding the write lock of the file until release() or its end.
class LockHolder {
public:
    explicit LockHolder(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockHolder()
    {
        release();
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// The text shows none of the engine's words: no code, no English message.
bool inOwnWords(const QString &text)
{
    return !text.contains(QLatin1String("code")) && !text.contains(QLatin1String("database"))
        && !text.contains(QLatin1String("unable")) && !text.contains(QLatin1String("attempt"))
        && !text.contains(QLatin1String("locked")) && !text.contains(QLatin1String("malformed"));
}

} // namespace

Q_DECLARE_METATYPE(Family)
Q_DECLARE_METATYPE(Spoil)

class TestStorageFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void codesAreWorded_data();
    void codesAreWorded();
    void fullDiskLeavesTheFileAndRecovers_data();
    void fullDiskLeavesTheFileAndRecovers();
    void importStoppedByAFullDiskCountsWhatIsKept();
    void readOnlyFileIsSaid_data();
    void readOnlyFileIsSaid();
    void spoiledFileIsSaidAtStart_data();
    void spoiledFileIsSaidAtStart();
    void heldFileIsWaitedForThenSaid();
    void heldFileReleasedWhileWaiting();
    void backupRefusedIsSaid_data();
    void backupRefusedIsSaid();

private:
    // What the writes of every family change, read through a connection of the test's own.
    QString fingerprint() const;
    void openStorage();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<Storage> m_storage;
};

void TestStorageFailures::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("qelbo.db"));
    auto db = HostDatabase::open(m_path);
    ProductRecord p;
    p.title = QStringLiteral("Азбука");
    p.variants.append({ 0, QString(), QString(), QStringLiteral("10000001"), 10000, 15000 });
    const qint64 product = saveProduct(*db, p);
    const qint64 variant
        = db->select(QStringLiteral("SELECT id FROM variants WHERE product_id = ?"), { product })
              .first()
              .value(u"id")
              .toLongLong();
    postReceipt(*db, { { variant, 100000, 10000 } }, std::nullopt, {}, std::nullopt);
}

void TestStorageFailures::cleanup()
{
    m_storage.reset();
    filePermissions::restore();
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!m_path.isEmpty())
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_dir.reset();
}

void TestStorageFailures::openStorage()
{
    m_storage = std::make_unique<Storage>([path = m_path] { return HostDatabase::open(path); });
}

QString TestStorageFailures::fingerprint() const
{
    auto db = HostDatabase::open(m_path);
    return db
        ->select(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM products) || '/' || (SELECT COUNT(*) FROM variants) || '/' || "
            "(SELECT COUNT(*) FROM sales) || '/' || (SELECT COUNT(*) FROM sale_items) || '/' || "
            "(SELECT COUNT(*) FROM stock_movements) || '/' || (SELECT TOTAL(delta) FROM stock_movements) "
            "|| '/' || (SELECT COUNT(*) FROM categories) AS f"))
        .first()
        .value(u"f")
        .toString();
}

void TestStorageFailures::codesAreWorded_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << SQLITE_FULL << texts::errors::diskFull();
    QTest::newRow("read-only") << SQLITE_READONLY << texts::errors::databaseReadOnly();
    QTest::newRow("read-only, file moved") << SQLITE_READONLY_DBMOVED << texts::errors::databaseReadOnly();
    QTest::newRow("I/O") << SQLITE_IOERR << texts::errors::diskError();
    QTest::newRow("I/O on write") << SQLITE_IOERR_WRITE << texts::errors::diskError();
    QTest::newRow("I/O on fsync") << SQLITE_IOERR_FSYNC << texts::errors::diskError();
    QTest::newRow("busy") << SQLITE_BUSY << texts::errors::databaseBusy();
    QTest::newRow("busy, snapshot") << SQLITE_BUSY_SNAPSHOT << texts::errors::databaseBusy();
    QTest::newRow("locked") << SQLITE_LOCKED << texts::errors::databaseBusy();
    QTest::newRow("cannot open") << SQLITE_CANTOPEN << texts::errors::databaseCannotOpen();
    QTest::newRow("cannot open, a folder") << SQLITE_CANTOPEN_ISDIR << texts::errors::databaseCannotOpen();
    QTest::newRow("no permission") << SQLITE_PERM << texts::errors::databaseCannotOpen();
    QTest::newRow("read-only folder") << SQLITE_READONLY_DIRECTORY << texts::errors::databaseFolderReadOnly();
    QTest::newRow("not a database") << SQLITE_NOTADB << texts::errors::databaseNotADatabase();
    QTest::newRow("malformed") << SQLITE_CORRUPT << texts::errors::databaseMalformed();
    QTest::newRow("malformed index") << SQLITE_CORRUPT_INDEX << texts::errors::databaseMalformed();
    // Everything else keeps the engine's words, and so does a failure that carries no code (the
    // test doubles of other tests throw those).
    QTest::newRow("constraint") << SQLITE_CONSTRAINT_UNIQUE << QStringLiteral("engine words");
    QTest::newRow("no code") << 0 << QStringLiteral("engine words");
}

void TestStorageFailures::codesAreWorded()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    const DatabaseError error(QStringLiteral("engine words"), code);
    QCOMPARE(storageFailureText(error), text);
    // A screen that has only the text, behind its own words, finds the kind again.
    const StorageFailure kind = storageFailureOf(error);
    QCOMPARE(storageFailureOfText(texts::errors::saleNotPosted(text)), kind);
    QCOMPARE(storageFailureSentence(kind), kind == StorageFailure::Other ? QString() : text);
    // Standing alone (a screen of its own), the sentence starts with a capital letter.
    QCOMPARE(sentenceStart(text).at(0), text.at(0).toUpper());
    QCOMPARE(sentenceStart(text).mid(1), text.mid(1));
}

void TestStorageFailures::fullDiskLeavesTheFileAndRecovers_data()
{
    QTest::addColumn<Family>("family");
    QTest::newRow("sale") << Family::Sale;
    QTest::newRow("product") << Family::Product;
    QTest::newRow("import") << Family::Import;
    QTest::newRow("category") << Family::Category;
}

void TestStorageFailures::fullDiskLeavesTheFileAndRecovers()
{
    QFETCH(Family, family);
    openStorage();
    // The file may not grow past its size now: the writes fill the room left in its pages, and the
    // first one that needs a new page meets a full disk.
    QCOMPARE(attempt(*m_storage,
                 [](Database &db) {
                     const qint64 pages
                         = db.select(QStringLiteral("PRAGMA page_count")).first().at(0).toLongLong();
                     db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
                 }),
        QString());

    QString error;
    QString before;
    int n = 0;
    for (; n < 5000 && error.isEmpty(); ++n) {
        before = fingerprint();
        error = attempt(*m_storage, [family, n](Database &db) { writeOnce(family, db, n); });
    }
    QVERIFY2(!error.isEmpty(), "the capped file never filled up");
    QCOMPARE(error, failureOf(family, texts::errors::diskFull()));
    QCOMPARE(fingerprint(), before);

    // Still full: the same write fails the same way, and still leaves nothing behind.
    QCOMPARE(attempt(*m_storage, [family, n](Database &db) { writeOnce(family, db, n); }),
        failureOf(family, texts::errors::diskFull()));
    QCOMPARE(fingerprint(), before);

    // Room again: the next write goes through on the same connection.
    QCOMPARE(attempt(*m_storage,
                 [](Database &db) { db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823")); }),
        QString());
    QCOMPARE(attempt(*m_storage, [family, n](Database &db) { writeOnce(family, db, n); }), QString());
    QVERIFY(fingerprint() != before);
    auto db = HostDatabase::open(m_path);
    QCOMPARE(
        db->select(QStringLiteral("PRAGMA integrity_check")).first().at(0).toString(), QStringLiteral("ok"));
}

void TestStorageFailures::importStoppedByAFullDiskCountsWhatIsKept()
{
    openStorage();
    QCOMPARE(attempt(*m_storage,
                 [](Database &db) {
                     const qint64 pages
                         = db.select(QStringLiteral("PRAGMA page_count")).first().at(0).toLongLong();
                     db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 8));
                 }),
        QString());
    ImportTable table;
    table.columns = { importColumns().at(0), importColumns().at(5), importColumns().at(9) };
    for (int i = 0; i < 2000; ++i)
        table.rows.append({ QStringLiteral("Книга %1 ").arg(i) + QString(200, u'ж'),
            QStringLiteral("48%1").arg(i, 11, 10, QChar(u'0')), QStringLiteral("2") });
    const QString products = fingerprint().section(u'/', 0, 0);

    const QString error
        = attempt(*m_storage, [table](Database &db) { importProducts(db, table, std::nullopt); });
    const QRegularExpressionMatch match = QRegularExpression(
        QStringLiteral("^Импорт остановлен на записи (\\d+) файла, товаров сохранено: (\\d+)\\. "
                       "Ошибка базы данных: (.*)$"))
                                              .match(error);
    QVERIFY2(match.hasMatch(), qPrintable(error));
    QCOMPARE(match.captured(3), texts::errors::diskFull());
    // What the message says is kept is what the file holds, whether the engine kept the records
    // before the failing one or gave up the whole transaction.
    const qint64 kept = match.captured(2).toLongLong();
    QCOMPARE(fingerprint().section(u'/', 0, 0).toLongLong(), products.toLongLong() + kept);
    QVERIFY(match.captured(1).toLongLong() > 1);

    // With room again the same file imports the rest: the kept records are known by their barcodes.
    QCOMPARE(attempt(*m_storage,
                 [](Database &db) { db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823")); }),
        QString());
    QCOMPARE(
        attempt(*m_storage, [table](Database &db) { importProducts(db, table, std::nullopt); }), QString());
    QCOMPARE(fingerprint().section(u'/', 0, 0).toLongLong(), products.toLongLong() + 2000);
}

void TestStorageFailures::readOnlyFileIsSaid_data()
{
    fullDiskLeavesTheFileAndRecovers_data();
}

void TestStorageFailures::readOnlyFileIsSaid()
{
    QFETCH(Family, family);
    const QString before = fingerprint();
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    openStorage();
    // Root writes to a 0444 file all the same (the tests may run as root): there the connection is
    // made read-only with PRAGMA query_only, which fails writes with the same SQLITE_READONLY. The
    // one difference: query_only refuses the import's BEGIN IMMEDIATE already, a read-only file only
    // its first record.
    const bool root = geteuid() == 0;
    if (root) {
        QCOMPARE(
            attempt(*m_storage, [](Database &db) { db.execute(QStringLiteral("PRAGMA query_only = ON")); }),
            QString());
    }
    QString expected = texts::errors::databaseReadOnly();
    if (family == Family::Import) {
        expected = root ? texts::errors::importNotSaved(texts::errors::databaseReadOnly())
                        : texts::errors::importStopped(1, 0, texts::errors::databaseReadOnly());
    }
    QCOMPARE(attempt(*m_storage, [family](Database &db) { writeOnce(family, db, 1); }), expected);
    QCOMPARE(fingerprint(), before);
    // Reads still work.
    QCOMPARE(attempt(*m_storage, [](Database &db) { listStock(db); }), QString());
}

void TestStorageFailures::spoiledFileIsSaidAtStart_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a folder in its place")
        << Spoil::FolderInPlace << texts::errors::databaseCannotOpen() << QStringLiteral("unable to open");
    QTest::newRow("no permission") << Spoil::NoPermission << texts::errors::databaseCannotOpen()
                                   << QStringLiteral("unable to open");
    QTest::newRow("read-only folder")
        << Spoil::ReadOnlyFolder << texts::errors::databaseFolderReadOnly() << QStringLiteral("readonly");
    QTest::newRow("garbage") << Spoil::Garbage << texts::errors::databaseNotADatabase()
                             << QStringLiteral("not a database");
    QTest::newRow("damaged page") << Spoil::DamagedPage << texts::errors::databaseMalformed()
                                  << QStringLiteral("malformed");
}

void TestStorageFailures::spoiledFileIsSaidAtStart()
{
    QFETCH(Spoil, spoil);
    QFETCH(QString, sentence);
    QFETCH(QString, logged);
    switch (spoil) {
    case Spoil::FolderInPlace:
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QDir().mkdir(m_path));
        break;
    case Spoil::NoPermission:
        QVERIFY(QFile::setPermissions(m_path, {}));
        break;
    case Spoil::ReadOnlyFolder:
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Spoil::Garbage: {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes(qsizetype(64) * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        file.write(bytes);
        break;
    }
    case Spoil::DamagedPage: {
        // The products table's first page overwritten: the file opens, reading the catalogue fails.
        qint64 page = 0;
        qint64 pageSize = 0;
        {
            auto db = HostDatabase::open(m_path);
            page = db->select(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'products'"))
                       .first()
                       .at(0)
                       .toLongLong();
            pageSize = db->select(QStringLiteral("PRAGMA page_size")).first().at(0).toLongLong();
        }
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * pageSize));
        file.write(QByteArray(int(pageSize), char(0xee)));
        break;
    }
    }
    // The bits hold for root too from here on; the storage thread starts after this.
    QVERIFY(filePermissions::enforce());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("storage failure:.*") + logged));
    openStorage();
    const QString error = attempt(*m_storage, [](Database &db) { listStock(db); });
    QCOMPARE(error, sentence);
    QVERIFY(inOwnWords(error));
    // Every later call is told the same.
    QCOMPARE(attempt(*m_storage, [](Database &db) { listStock(db); }), sentence);
}

void TestStorageFailures::heldFileIsWaitedForThenSaid()
{
    openStorage();
    QSignalSpy waits(m_storage.get(), &Storage::lockWaitChanged);
    const QString before = fingerprint();
    LockHolder other(m_path);
    QVERIFY(other.held());
    const QString error = attempt(*m_storage, [](Database &db) { writeOnce(Family::Sale, db, 1); });
    QCOMPARE(error, texts::errors::databaseBusy());
    QVERIFY(inOwnWords(error));
    // The wait was said as it began, and its end once the sale gave up.
    QTRY_COMPARE(waits.size(), 2);
    QCOMPARE(waits.at(0).at(0).toBool(), true);
    QCOMPARE(waits.at(1).at(0).toBool(), false);
    other.release();
    QCOMPARE(fingerprint(), before);
    // A write that meets no lock says nothing.
    QCOMPARE(attempt(*m_storage, [](Database &db) { writeOnce(Family::Sale, db, 2); }), QString());
    QCOMPARE(waits.size(), 2);
}

void TestStorageFailures::heldFileReleasedWhileWaiting()
{
    openStorage();
    QSignalSpy waits(m_storage.get(), &Storage::lockWaitChanged);
    auto other = std::make_unique<LockHolder>(m_path);
    QVERIFY(other->held());
    QObject receiver;
    bool done = false;
    QString error = QStringLiteral("no answer");
    m_storage->run(
        &receiver, [](Database &db) { writeOnce(Family::Sale, db, 1); },
        [&] {
            error.clear();
            done = true;
        },
        [&](const QString &message) {
            error = message;
            done = true;
        });
    QTRY_COMPARE(waits.size(), 1);
    QCOMPARE(waits.at(0).at(0).toBool(), true);
    QVERIFY(!done);
    // The other program lets go: the waiting sale goes through, and the wait is over.
    other.reset();
    QTRY_VERIFY(done);
    QCOMPARE(error, QString());
    QTRY_COMPARE(waits.size(), 2);
    QCOMPARE(waits.at(1).at(0).toBool(), false);
}

void TestStorageFailures::backupRefusedIsSaid_data()
{
    QTest::addColumn<bool>("sourceFolder");
    QTest::newRow("backups folder read-only") << false;
    QTest::newRow("database folder read-only") << true;
}

void TestStorageFailures::backupRefusedIsSaid()
{
    QFETCH(bool, sourceFolder);
    const QString backups = m_dir->filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(backups));
    const QString refusing = sourceFolder ? m_dir->path() : backups;
    QVERIFY(QFile::setPermissions(refusing, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(filePermissions::enforce());
    const QString expected
        = texts::errors::backupNotMade(sourceFolder ? texts::errors::databaseFolderReadOnly()
                                                    : texts::errors::backupFolderNotWritable(backups));
    QString error;
    try {
        BackupWriter::write(m_path, BackupFolder(backups), QDateTime::currentDateTimeUtc());
    } catch (const AppError &e) {
        error = e.message();
    }
    filePermissions::restore();
    QFile::setPermissions(refusing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(error, expected);
    QVERIFY(inOwnWords(error));
    QVERIFY(BackupFolder(backups).list().isEmpty());
}

QTEST_GUILESS_MAIN(TestStorageFailures)
#include "tst_storage_failures.moc"
