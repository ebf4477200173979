// A writer process posts documents of one kind through the repository and is killed with SIGKILL at
// a random moment, over and over on the same file. After every kill the file must pass the engine's
// own check, hold no part of a document without the rest, keep its stock totals equal to the ledger's
// sums, and still hold every document the writer reported committed.
//
// One kind copies the file while it sells, as the application's backup thread does beside its
// storage thread; after each kill the backups folder must hold only whole copies besides the
// temporary file of the copy cut short, which the next start clears away.
//
// QELBO_CRASH_ROUNDS sets the kills per kind (8 by default, to keep CI quick); QELBO_CRASH_SEED
// repeats the kill moments of an earlier run.
#include "support/test_engine.h"

#include "core/storage/backup_folder.h"
#include "core/storage/backup_writer.h"
#include "core/storage/host_database.h"
#include "core/storage/server_database.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int kImportRows = 5000;
// A file past this many products is set aside for a fresh one: the imports of a hundred rounds would
// otherwise make every later check read most of a million rows.
constexpr qint64 kFreshFileAfter = 50000;
// The products the writer seeds under its copies.
constexpr qint64 kBackupProducts = 6000;

// What the writer printed after its commits, gathered over all rounds on one file.
struct Reported {
    QSet<qint64> ids; // sales, receipts, created products
    QSet<QString> keys; // write-off notes, import keys
    QHash<qint64, int> edits; // product id -> the latest edit reported
    qint64 lines = 0;
    // Copies: the path each was reported under -> the last sale reported before it began.
    QHash<QString, qint64> copies;
    qint64 lastSale = 0;
    qint64 lastSaleBeforeCopy = 0;
};

qint64 scalar(Database &db, const QString &sql)
{
    return db.select(sql).first().at(0).toLongLong();
}

// The rows a statement finds are faults; the first few are named.
QString faults(Database &db, const QString &what, const QString &sql)
{
    const QList<Row> rows = db.select(sql);
    if (rows.isEmpty())
        return {};
    QStringList shown;
    for (qsizetype i = 0; i < rows.size() && i < 3; ++i) {
        QStringList values;
        for (const QVariant &v : rows.at(i).values())
            values.append(v.toString());
        shown.append(values.join(u", "));
    }
    return u"%1: %2 rows, e.g. (%3)"_s.arg(what).arg(rows.size()).arg(shown.join(u"); ("));
}

// A document's items and its movements, per document and variant, each side checked for rows the
// other lacks.
QStringList itemsAgainstMovements(
    Database &db, const QString &document, const QString &items, const QString &movements)
{
    return { faults(db, document + u" items without their movements"_s, items + u" EXCEPT "_s + movements),
        faults(db, document + u" movements without their items"_s, movements + u" EXCEPT "_s + items) };
}

// A return: its items, one movement back per item and one write-off per damaged item, refunds that
// add up, and never more taken back than was sold or paid.
QStringList returnFaults(Database &db)
{
    QStringList found = itemsAgainstMovements(db, u"return"_s,
        u"SELECT return_id, variant_id, SUM(qty) FROM return_items GROUP BY return_id, variant_id"_s,
        u"SELECT return_id, variant_id, SUM(delta) FROM stock_movements WHERE kind = 'return' "
        "GROUP BY return_id, variant_id"_s);
    found += itemsAgainstMovements(db, u"damaged return"_s,
        u"SELECT return_id, variant_id, SUM(qty) FROM return_items WHERE damaged = 1 "
        "GROUP BY return_id, variant_id"_s,
        u"SELECT return_id, variant_id, -SUM(delta) FROM stock_movements WHERE kind = 'writeoff' "
        "AND return_id IS NOT NULL GROUP BY return_id, variant_id"_s);
    found.append(faults(db, u"returns without items"_s,
        u"SELECT id FROM returns WHERE id NOT IN (SELECT return_id FROM return_items)"_s));
    found.append(faults(db, u"returns whose refund is not their items' sum"_s,
        u"SELECT r.id FROM returns r JOIN (SELECT return_id, SUM(refund_kopecks) AS refund FROM return_items "
        "GROUP BY return_id) i ON i.return_id = r.id WHERE r.refund_cash + r.refund_card <> i.refund"_s));
    found.append(faults(db, u"sale items returned beyond what was sold or paid"_s,
        u"SELECT i.id, i.qty, r.qty FROM sale_items i JOIN (SELECT sale_item_id, SUM(qty) AS qty, "
        "SUM(refund_kopecks) AS refund FROM return_items GROUP BY sale_item_id) r ON r.sale_item_id = i.id "
        "WHERE r.qty > i.qty + 1e-9 OR r.refund > i.total"_s));
    return found;
}

// Checks that hold for every kind: the engine's view of the file, whole sales, receipts and returns,
// and the kept totals against the ledger.
QStringList commonFaults(Database &db)
{
    QStringList found;
    // The file's own check of its pages and keys; the server checks keys at every write and keeps
    // its pages itself.
    if (!testEngine::onServer()) {
        const QList<Row> integrity = db.select(u"PRAGMA integrity_check"_s);
        if (integrity.size() != 1 || integrity.first().at(0).toString() != u"ok")
            found.append(u"integrity_check: "_s
                + (integrity.isEmpty() ? QString() : integrity.first().at(0).toString()));
        found.append(faults(db, u"foreign keys"_s, u"PRAGMA foreign_key_check"_s));
    }
    found.append(faults(db, u"stock totals differ from the ledger"_s,
        u"SELECT v.id, COALESCE(t.qty, 0), COALESCE(s.qty, 0) FROM variants v "
        "LEFT JOIN stock_totals t ON t.variant_id = v.id "
        "LEFT JOIN (SELECT variant_id, SUM(delta) AS qty FROM stock_movements GROUP BY variant_id) s "
        "  ON s.variant_id = v.id "
        "WHERE abs(COALESCE(t.qty, 0) - COALESCE(s.qty, 0)) > 1e-6"_s));
    found.append(faults(db, u"stock totals of no variant"_s,
        u"SELECT variant_id FROM stock_totals WHERE variant_id NOT IN (SELECT id FROM variants)"_s));

    // A sale: its items, one movement per item, and sums that add up.
    found.append(itemsAgainstMovements(db, u"sale"_s,
        u"SELECT sale_id, variant_id, SUM(qty) FROM sale_items GROUP BY sale_id, variant_id"_s,
        u"SELECT sale_id, variant_id, -SUM(delta) FROM stock_movements WHERE kind = 'sale' "
        "GROUP BY sale_id, variant_id"_s));
    found.append(faults(db, u"sales whose items do not make their sums"_s,
        u"SELECT s.id, s.subtotal, s.discount, s.total, COALESCE(SUM(i.total), 0), COUNT(i.id) FROM sales s "
        "LEFT JOIN sale_items i ON i.sale_id = s.id GROUP BY s.id "
        "HAVING COUNT(i.id) = 0 OR s.subtotal <> SUM(i.total) OR s.total <> s.subtotal - s.discount"_s));

    // A receipt: its items, one movement per item.
    found.append(itemsAgainstMovements(db, u"receipt"_s,
        u"SELECT receipt_id, variant_id, SUM(qty) FROM receipt_items GROUP BY receipt_id, variant_id"_s,
        u"SELECT receipt_id, variant_id, SUM(delta) FROM stock_movements WHERE receipt_id IS NOT NULL "
        "GROUP BY receipt_id, variant_id"_s));
    found.append(faults(db, u"receipts without items"_s,
        u"SELECT id FROM receipts WHERE id NOT IN (SELECT receipt_id FROM receipt_items)"_s));
    found.append(faults(db, u"sales whose payments do not make their total"_s,
        u"SELECT s.id, s.total, p.paid FROM sales s LEFT JOIN (SELECT sale_id, SUM(amount_kopecks) AS paid "
        "FROM sale_payments GROUP BY sale_id) p ON p.sale_id = s.id WHERE COALESCE(p.paid, -1) <> s.total"_s));
    return found + returnFaults(db);
}

// The writer's receipt discount is its line count in kopecks.
QString salesMissingLines(Database &db)
{
    return faults(db, u"sales missing lines"_s,
        u"SELECT s.id, s.discount, COUNT(i.id) FROM sales s LEFT JOIN sale_items i ON i.sale_id = s.id "
        "GROUP BY s.id HAVING COUNT(i.id) <> s.discount"_s);
}

// How many of the documents the writer reported committed the file lacks, if any.
template <typename Key>
QString reportedMissing(const QString &what, const QSet<Key> &reported, const QSet<Key> &stored)
{
    return stored.contains(reported) ? QString()
                                     : u"reported %1 missing: %2"_s.arg(what).arg((reported - stored).size());
}

// As reportedMissing, against the keys the query's first column reads from the file.
template <typename Key>
QString storedMissing(Database &db, const QString &what, const QSet<Key> &reported, const QString &keysSql)
{
    QSet<Key> stored;
    for (const Row &row : db.select(keysSql))
        stored.insert(row.at(0).value<Key>());
    return reportedMissing(what, reported, stored);
}

QStringList saleFaults(Database &db, const Reported &reported)
{
    return { salesMissingLines(db), storedMissing(db, u"sales"_s, reported.ids, u"SELECT id FROM sales"_s) };
}

QStringList returnsReported(Database &db, const Reported &reported)
{
    return { storedMissing(db, u"returns"_s, reported.keys, u"SELECT 'return ' || id FROM returns"_s) };
}

QStringList receiptFaults(Database &db, const Reported &reported)
{
    QStringList found;
    QSet<qint64> stored;
    for (const Row &row : db.select(u"SELECT r.id, r.note, COUNT(i.id) FROM receipts r "
                                    "LEFT JOIN receipt_items i ON i.receipt_id = r.id GROUP BY r.id"_s)) {
        stored.insert(row.at(0).toLongLong());
        // The note ends in the line count: "r3-17: 4".
        if (row.at(1).toString().section(u": "_s, 1).toLongLong() != row.at(2).toLongLong())
            found.append(u"receipt %1 (%2) has %3 lines"_s.arg(row.at(0).toLongLong())
                             .arg(row.at(1).toString())
                             .arg(row.at(2).toLongLong()));
    }
    // Only receipts change purchase prices here, so each variant holds its latest line's price.
    found.append(faults(db, u"purchase prices not those of the latest receipt"_s,
        u"SELECT v.id, v.purchase_price, i.purchase_price FROM variants v "
        "JOIN receipt_items i ON i.id = (SELECT MAX(id) FROM receipt_items WHERE variant_id = v.id) "
        "WHERE v.purchase_price <> i.purchase_price"_s));
    found.append(reportedMissing(u"receipts"_s, reported.ids, stored));
    return found;
}

QStringList writeoffFaults(Database &db, const Reported &reported)
{
    QStringList found;
    found.append(faults(db, u"write-offs without reason or note"_s,
        u"SELECT id FROM stock_movements WHERE kind = 'writeoff' "
        "AND (reason IS NULL OR note IS NULL OR delta >= 0)"_s));
    found.append(storedMissing(
        db, u"write-offs"_s, reported.keys, u"SELECT note FROM stock_movements WHERE kind = 'writeoff'"_s));
    return found;
}

QStringList productFaults(Database &db, const Reported &reported)
{
    QStringList found;
    // "Книга r3-17 · в3 · о2.5 · п2": 3 variants at creation, 2.5 opening stock, edited twice.
    static const QRegularExpression titleForm(u"^Книга \\S+ · в(\\d+) · о([0-9.]+) · п(\\d+)$"_s);
    struct Variant {
        qint64 id;
        QString name;
    };
    QHash<qint64, QList<Variant>> variants;
    for (const Row &row : db.select(u"SELECT product_id, id, name FROM variants ORDER BY id"_s))
        variants[row.at(0).toLongLong()].append({ row.at(1).toLongLong(), row.at(2).toString() });
    QHash<qint64, QString> custom;
    for (const Row &row : db.select(u"SELECT product_id, value FROM custom_field_values"_s))
        custom.insert(row.at(0).toLongLong(), row.at(1).toString());
    struct Opening {
        qint64 variant = 0;
        double qty = 0;
        int count = 0;
    };
    QHash<qint64, Opening> openings; // product id -> its receipt movements
    for (const Row &row : db.select(u"SELECT v.product_id, m.variant_id, m.delta FROM stock_movements m "
                                    "JOIN variants v ON v.id = m.variant_id"_s)) {
        Opening &o = openings[row.at(0).toLongLong()];
        o.variant = row.at(1).toLongLong();
        o.qty = row.at(2).toDouble();
        ++o.count;
    }

    QHash<qint64, int> storedEdits;
    for (const Row &row : db.select(u"SELECT id, title FROM products"_s)) {
        const qint64 id = row.at(0).toLongLong();
        const QString title = row.at(1).toString();
        const QRegularExpressionMatch m = titleForm.match(title);
        if (!m.hasMatch()) {
            found.append(u"product %1 has a title the writer never wrote: %2"_s.arg(id).arg(title));
            continue;
        }
        const int created = m.captured(1).toInt();
        const double opening = m.captured(2).toDouble();
        const int edit = m.captured(3).toInt();
        storedEdits.insert(id, edit);
        const QList<Variant> own = variants.value(id);
        auto fault
            = [&](const QString &what) { found.append(u"product %1 (%2): %3"_s.arg(id).arg(title, what)); };
        if (own.size() != created + edit)
            fault(u"%1 variants"_s.arg(own.size()));
        for (const Variant &v : own) {
            if (!v.name.startsWith(QString::number(edit) + u'/'))
                fault(u"variant %1 named %2"_s.arg(v.id).arg(v.name));
        }
        if (custom.value(id) != QString::number(edit))
            fault(u"custom value %1"_s.arg(custom.value(id)));
        const Opening o = openings.value(id);
        if (opening > 0 && (o.count != 1 || o.qty != opening || own.isEmpty() || o.variant != own.first().id))
            fault(u"opening stock: %1 movements, %2 on variant %3"_s.arg(o.count).arg(o.qty).arg(o.variant));
        if (opening == 0 && o.count != 0)
            fault(u"%1 movements without an opening stock"_s.arg(o.count));
    }
    found.append(faults(db, u"opening receipts not as the editor posts them"_s,
        u"SELECT r.id FROM receipts r WHERE r.supplier_id IS NOT NULL OR r.user_id IS NOT NULL "
        "OR r.note IS NOT NULL OR (SELECT COUNT(*) FROM receipt_items i WHERE i.receipt_id = r.id) <> 1"_s));

    qsizetype missing = 0;
    for (const qint64 id : reported.ids)
        missing += storedEdits.contains(id) ? 0 : 1;
    for (auto it = reported.edits.cbegin(); it != reported.edits.cend(); ++it)
        missing += storedEdits.value(it.key(), -1) < it.value() ? 1 : 0;
    if (missing > 0)
        found.append(u"reported product saves missing: %1"_s.arg(missing));
    return found;
}

QStringList importFaults(Database &db, const Reported &reported)
{
    QStringList found;
    // "Импорт r3-1 #17": row 17 of the second import of round 3, whose stock cell was 17 % 7 - 2.
    static const QRegularExpression titleForm(u"^Импорт (\\S+) #(\\d+)$"_s);
    QHash<QString, qint64> products; // import key -> products it left
    QHash<qint64, int> rowOf; // product id -> its row number
    for (const Row &row : db.select(u"SELECT id, title FROM products"_s)) {
        const QRegularExpressionMatch m = titleForm.match(row.at(1).toString());
        if (!m.hasMatch()) {
            found.append(u"product %1 has a title the writer never wrote"_s.arg(row.at(0).toLongLong()));
            continue;
        }
        ++products[m.captured(1)];
        rowOf.insert(row.at(0).toLongLong(), m.captured(2).toInt());
    }
    QHash<QString, qint64> categories;
    for (const Row &row : db.select(u"SELECT name FROM categories"_s))
        ++categories[row.at(0).toString().section(u' ', 1).section(u'-', 0, 1)];
    for (auto it = products.cbegin(); it != products.cend(); ++it) {
        if (it.value() != kImportRows)
            found.append(
                u"import %1 left %2 of its %3 products"_s.arg(it.key()).arg(it.value()).arg(kImportRows));
    }
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        if (it.value() != 9 || !products.contains(it.key()))
            found.append(u"import %1 left %2 categories and %3 products"_s.arg(it.key())
                             .arg(it.value())
                             .arg(products.value(it.key())));
    }

    QHash<qint64, int> variantCount;
    for (const Row &row : db.select(u"SELECT product_id, COUNT(*) FROM variants GROUP BY product_id"_s))
        variantCount.insert(row.at(0).toLongLong(), row.at(1).toInt());
    QHash<qint64, QList<double>> moves;
    for (const Row &row : db.select(u"SELECT v.product_id, m.delta, m.note, m.kind FROM stock_movements m "
                                    "JOIN variants v ON v.id = m.variant_id"_s)) {
        moves[row.at(0).toLongLong()].append(row.at(1).toDouble());
        if (row.at(2).toString() != u"Импорт" || row.at(3).toString() != u"receipt")
            found.append(
                u"an import movement of product %1 is not an import receipt"_s.arg(row.at(0).toLongLong()));
    }
    int wrong = 0;
    for (auto it = rowOf.cbegin(); it != rowOf.cend(); ++it) {
        const double stock = it.value() % 7 - 2;
        const QList<double> own = moves.value(it.key());
        const bool whole = variantCount.value(it.key()) == 1
            && (stock == 0 ? own.isEmpty() : (own.size() == 1 && own.first() == stock));
        wrong += whole ? 0 : 1;
    }
    if (wrong > 0)
        found.append(u"imported products without their variant or stock: %1"_s.arg(wrong));

    for (const QString &key : reported.keys) {
        if (products.value(key) != kImportRows)
            found.append(u"reported import %1 missing"_s.arg(key));
    }
    return found;
}

// A posted count: one movement per line that was off, by exactly its difference, and a receipt when
// something was over; nothing moved for a count that is still open.
QStringList countFaults(Database &db, const Reported &reported)
{
    QStringList found = itemsAgainstMovements(db, u"count"_s,
        u"SELECT l.count_id, l.variant_id, round(l.counted - l.expected, 6) FROM count_lines l "
        "JOIN counts c ON c.id = l.count_id WHERE c.status = 'posted' AND round(l.counted - l.expected, 6) <> 0"_s,
        u"SELECT count_id, variant_id, SUM(delta) FROM stock_movements WHERE count_id IS NOT NULL "
        "GROUP BY count_id, variant_id"_s);
    found.append(faults(db, u"counts whose receipt is not their surplus"_s,
        u"SELECT c.id, c.receipt_id FROM counts c WHERE c.status = 'posted' AND (c.receipt_id IS NULL) <> "
        "NOT EXISTS (SELECT 1 FROM stock_movements m WHERE m.count_id = c.id AND m.kind = 'receipt')"_s));
    found.append(
        storedMissing(db, u"counts"_s, reported.ids, u"SELECT id FROM counts WHERE status = 'posted'"_s));
    return found;
}

QStringList kindFaults(const QString &kind, Database &db, const Reported &reported)
{
    if (kind == u"count")
        return countFaults(db, reported);
    if (kind == u"sale" || kind == u"backup")
        return saleFaults(db, reported);
    if (kind == u"return")
        return saleFaults(db, reported) + returnsReported(db, reported);
    if (kind == u"receipt")
        return receiptFaults(db, reported);
    if (kind == u"writeoff")
        return writeoffFaults(db, reported);
    if (kind == u"product")
        return productFaults(db, reported);
    return importFaults(db, reported);
}

// What the kill cut short: an import or a copy the writer began and never reported done.
struct Cut {
    bool inside = false;
    bool checking = false; // a copy whose pages were in, in its check or its rename
};

// Reads what the writer printed; a last line cut off by the kill ends without a newline and is no
// report.
Cut readReports(QProcess &writer, Reported &reported)
{
    Cut cut;
    while (writer.canReadLine()) {
        const QString line = QString::fromUtf8(writer.readLine()).trimmed();
        const QString what = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        const QStringList words = line.split(u' ');
        if (what == u"ready")
            continue;
        if (what == u"importing" || what == u"copying" || what == u"checking") {
            cut = { true, what == u"checking" };
            if (what == u"copying")
                reported.lastSaleBeforeCopy = reported.lastSale;
            continue;
        }
        // Sales go on beside a copy: only its own end ends it.
        if (what == u"imported" || what == u"copied")
            cut = {};
        if (what == u"copied") {
            reported.copies.insert(rest, reported.lastSaleBeforeCopy);
            continue;
        }
        ++reported.lines;
        if (what == u"sale")
            reported.lastSale = words.value(1).toLongLong();
        if (what == u"sale" || what == u"receipt" || what == u"created" || what == u"count")
            reported.ids.insert(words.value(1).toLongLong());
        else if (what == u"writeoff" || what == u"imported")
            reported.keys.insert(words.value(1));
        else if (what == u"return")
            reported.keys.insert(line);
        else if (what == u"updated")
            reported.edits[words.value(1).toLongLong()]
                = std::max(reported.edits.value(words.value(1).toLongLong()), words.value(2).toInt());
    }
    return cut;
}

// The backups folder after a kill: the copies it lists, each whole, checked, opening with the
// seeded products and whole sales, and holding every sale reported before it began; besides them only
// temporary files, which it never lists, and the record of the last copy at quit. Left-over
// temporaries are returned: the next start clears them away. The copies judged are deleted, so that
// every round judges its own and the folder stays small.
QStringList copyFaults(Database &live, const QString &folderPath, const QString &scratch, Reported &reported,
    QStringList &temporaries, qint64 &judged)
{
    QStringList found;
    const BackupFolder folder(folderPath);
    const QList<BackupCopy> copies = folder.list();
    QSet<QString> listed;
    for (const BackupCopy &copy : copies)
        listed.insert(QFileInfo(copy.path).fileName());
    temporaries.clear();
    for (const QString &name : QDir(folderPath).entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(u".part-"_s))
            temporaries.append(name);
        else if (!listed.contains(name) && name != u"source.state")
            found.append(u"a file the folder does not list as a copy: "_s + name);
    }
    for (const QString &name : std::as_const(temporaries)) {
        if (listed.contains(name))
            found.append(u"a temporary file listed as a copy: "_s + name);
    }

    for (const BackupCopy &copy : copies) {
        const QString name = QFileInfo(copy.path).fileName();
        const QString check = BackupWriter::check(copy.path);
        if (check != u"ok") {
            found.append(u"copy %1: integrity_check: %2"_s.arg(name, check));
            continue;
        }
        const qint64 products = BackupWriter::countProducts(copy.path);
        if (products != kBackupProducts)
            found.append(u"copy %1 holds %2 products"_s.arg(name).arg(products));
        // Opened as the application opens a restored file, from a duplicate: the copy stays as written.
        for (const QString &suffix : { u""_s, u"-wal"_s, u"-shm"_s })
            QFile::remove(scratch + suffix);
        if (!QFile::copy(copy.path, scratch)) {
            found.append(u"copy %1 could not be duplicated"_s.arg(name));
            continue;
        }
        {
            auto db = HostDatabase::open(scratch);
            QStringList own = commonFaults(*db);
            own.append(salesMissingLines(*db));
            const auto before = reported.copies.constFind(QFileInfo(copy.path).absoluteFilePath());
            if (before != reported.copies.cend()) {
                const qint64 last = before.value();
                // One writer, so ids grow in commit order: the copy holds the live file's sales up to it.
                const QString upTo = u"SELECT COUNT(*) FROM sales WHERE id <= %1"_s.arg(last);
                const qint64 held = scalar(*db, upTo);
                const qint64 due = scalar(live, upTo);
                if (held != due)
                    own.append(u"%1 of the %2 sales committed before it began"_s.arg(held).arg(due));
            }
            own.removeAll(QString());
            for (const QString &f : std::as_const(own))
                found.append(u"copy %1: %2"_s.arg(name, f));
        }
        ++judged;
        QFile::remove(copy.path);
    }
    reported.copies.clear();
    return found;
}

// The database the writer posts into: a file in the test's folder, or on the server a database of
// its own; `fresh` sets a new one aside for the rounds that follow.
class Target {
public:
    explicit Target(const QTemporaryDir &dir)
        : m_dir(dir)
    {
        fresh();
    }
    void fresh()
    {
        if (testEngine::onServer()) {
            m_scratch = std::make_unique<testEngine::ServerScratch>();
            m_where = m_scratch->connection();
        } else {
            m_where = m_dir.filePath(u"qelbo-%1.db"_s.arg(m_files++));
        }
    }
    // The file's path or the server's connection string, as the writer takes it.
    QString where() const { return m_where; }
    std::unique_ptr<Database> open() const
    {
        if (m_scratch)
            return ServerDatabase::open(m_where, {});
        return HostDatabase::open(m_where);
    }

private:
    const QTemporaryDir &m_dir;
    std::unique_ptr<testEngine::ServerScratch> m_scratch;
    QString m_where;
    int m_files = 0;
};

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

public:
    static void initMain()
    {
        // A hundred rounds of imports outlast Qt Test's five minutes per test function.
        if (qEnvironmentVariableIsSet("QELBO_CRASH_ROUNDS")
            && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    }

private Q_SLOTS:
    void initTestCase();
    void killedWriterLeavesWholeDocuments_data();
    void killedWriterLeavesWholeDocuments();

private:
    int m_rounds = 8;
    quint32 m_seed = 0;
};

void TestCrashSafety::initTestCase()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("QELBO_CRASH_ROUNDS", &ok);
    if (ok && rounds > 0)
        m_rounds = rounds;
    m_seed = quint32(qEnvironmentVariableIntValue("QELBO_CRASH_SEED", &ok));
    if (!ok)
        m_seed = QRandomGenerator::global()->generate();
    qInfo("kills per kind: %d, seed %u (QELBO_CRASH_SEED repeats the kill moments)", m_rounds, m_seed);
}

void TestCrashSafety::killedWriterLeavesWholeDocuments_data()
{
    QTest::addColumn<QString>("kind");
    // The writer runs this long after it is ready before it is killed, in milliseconds. An import
    // of 5000 rows takes one to two seconds with the sanitizers, so its window lets the kill land anywhere in
    // the first ones.
    QTest::addColumn<int>("fromMs");
    QTest::addColumn<int>("toMs");
    QTest::newRow("sale") << u"sale"_s << 20 << 400;
    QTest::newRow("goods receipt") << u"receipt"_s << 20 << 400;
    QTest::newRow("write-off") << u"writeoff"_s << 20 << 400;
    QTest::newRow("product save") << u"product"_s << 20 << 400;
    QTest::newRow("import of 5000 rows") << u"import"_s << 100 << 5000;
    // Copies are taken one after another while sales are posted, so the kill mostly lands in one.
    // They are copies of the file; the server's backups are its own.
    if (!testEngine::onServer())
        QTest::newRow("backup while selling") << u"backup"_s << 20 << 400;
    // A sale paid partly by card and a return of part of it, one after another.
    QTest::newRow("sale and its return") << u"return"_s << 20 << 400;
    // Counts of a shelf, typed and posted one after another.
    QTest::newRow("stocktake posting") << u"count"_s << 20 << 400;
}

void TestCrashSafety::killedWriterLeavesWholeDocuments()
{
    QFETCH(QString, kind);
    QFETCH(int, fromMs);
    QFETCH(int, toMs);
    QRandomGenerator rng(m_seed ^ quint32(qHash(kind, 0)));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Target target(dir);
    Reported reported;
    qint64 reportedTotal = 0;
    qint64 lastCount = 0;
    QStringList failures;
    const QString backups = dir.filePath(u"backups"_s);
    QStringList temporaries; // what the last kill left in backups
    int inside = 0; // kills inside an import or a copy
    int insideCheck = 0;
    int leftTemporary = 0;
    qint64 copiesJudged = 0;
    int faultyKills = 0; // a fault stays in the file, so later rounds find it again
    for (int round = 0; round < m_rounds; ++round) {
        QProcess writer;
        // On the server the writer's import file goes into the test's folder.
        writer.start(QStringLiteral(STORAGE_WRITER),
            { kind, target.where(), QString::number(round), testEngine::onServer() ? dir.path() : backups });
        QVERIFY(writer.waitForStarted());
        while (!writer.canReadLine()) {
            QVERIFY2(writer.waitForReadyRead(30000),
                qPrintable(u"writer not ready: "_s + QString::fromUtf8(writer.readAllStandardError())));
        }
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        QTest::qWait(int(rng.bounded(fromMs, toMs + 1)));
        // A writer that has already ended has no pid, and kill(0) would end this test's own group.
        const pid_t pid = pid_t(writer.processId());
        QVERIFY2(pid > 0,
            qPrintable(u"writer ended by itself: "_s + QString::fromUtf8(writer.readAllStandardError())));
        ::kill(pid, SIGKILL);
        QVERIFY(writer.waitForFinished());
        // The writer stops only when killed; anything else is a fault of the storage or of the writer.
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit,
            qPrintable(u"writer ended by itself: "_s + QString::fromUtf8(writer.readAllStandardError())));
        const qint64 before = reported.lines;
        const Cut cut = readReports(writer, reported);
        inside += cut.inside ? 1 : 0;
        insideCheck += cut.checking ? 1 : 0;
        reportedTotal += reported.lines - before;

        auto db = target.open();
        QStringList found = commonFaults(*db) + kindFaults(kind, *db, reported);
        if (kind == u"backup") {
            // The writer said "ready" only after its start had cleared away what the last kill left.
            for (const QString &name : std::as_const(temporaries)) {
                if (QFileInfo::exists(QDir(backups).filePath(name)))
                    found.append(u"left by the kill before and still there after a start: "_s + name);
            }
            found += copyFaults(
                *db, backups, dir.filePath(u"scratch.db"_s), reported, temporaries, copiesJudged);
            leftTemporary += temporaries.isEmpty() ? 0 : 1;
        }
        // Nothing committed ever goes missing, reported or not.
        const qint64 count = scalar(*db,
            u"SELECT (SELECT COUNT(*) FROM sales) + (SELECT COUNT(*) FROM receipts) "
            "+ (SELECT COUNT(*) FROM stock_movements) + (SELECT COUNT(*) FROM products) "
            "+ (SELECT COUNT(*) FROM variants)"_s);
        if (count < lastCount)
            found.append(u"fewer rows than before the kill: %1 < %2"_s.arg(count).arg(lastCount));
        lastCount = count;
        found.removeAll(QString());
        faultyKills += found.isEmpty() ? 0 : 1;
        for (const QString &f : std::as_const(found))
            failures.append(u"round %1: %2"_s.arg(round).arg(f));

        if (scalar(*db, u"SELECT COUNT(*) FROM products"_s) > kFreshFileAfter) {
            db.reset();
            target.fresh();
            reported = {};
            lastCount = 0;
        }
    }
    if (kind == u"backup")
        qInfo("backup: %d kills (%d inside a copy, %d of them after its pages were in; %d left a temporary "
              "file), %lld copies judged, %lld sales reported committed, %d kills found a fault",
            m_rounds, inside, insideCheck, leftTemporary, copiesJudged, reportedTotal, faultyKills);
    else
        qInfo("%s: %d kills (%d inside an import), %lld documents reported committed, %d kills found a fault",
            qPrintable(kind), m_rounds, inside, reportedTotal, faultyKills);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(u'\n')));
    QVERIFY2(reportedTotal > 0, "the writer never committed a document");
    if (kind == u"backup") {
        // Both outcomes were met: copies were finished, and a kill cut one short.
        QVERIFY(copiesJudged > 0);
        QVERIFY(leftTemporary > 0);
    }
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
