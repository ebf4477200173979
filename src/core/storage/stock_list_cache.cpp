#include "core/storage/stock_list_cache.h"

#include "core/storage/search_text.h"
#include "core/storage/stock_query.h"

#include <QStringMatcher>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Join the normalised searched values of a row, and close each row's text. A search text without
// either character can only match inside one value, so one pass over the joined texts of all rows
// answers for every value of every row.
constexpr QChar kSeparator(0xFFFF);
constexpr QChar kRowEnd(0xFFFE);

void appendSearchText(QString &out, const StockRow &row)
{
    appendNormalizedSearch(out, row.title);
    for (const std::optional<QString> *value : { &row.author, &row.barcode, &row.sku }) {
        out += kSeparator;
        if (*value)
            appendNormalizedSearch(out, **value);
    }
}

QString searchText(const StockRow &row)
{
    QString text;
    appendSearchText(text, row);
    return text;
}

bool matchesEachValue(const StockRow &row, const QString &needle)
{
    auto matches = [&needle](const std::optional<QString> &value) {
        return value && normalizeSearch(*value).contains(needle);
    };
    return matches(row.title) || matches(row.author) || matches(row.barcode) || matches(row.sku);
}

// The engine orders texts by their UTF-8 bytes, which is code point order; UTF-16 units differ
// from it only where a surrogate meets a unit above them.
int compareCodePoints(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool listedBefore(const StockRow &a, const StockRow &b)
{
    const int byTitle = compareCodePoints(a.title, b.title);
    return byTitle != 0 ? byTitle < 0 : a.variant_id < b.variant_id;
}

// Most values of a catalogue repeat (units, variant names, categories, authors); one shared copy
// of each keeps a large list small, and finding it by the engine's bytes spares the conversion.
class TextPool {
public:
    QString get(QByteArrayView utf8)
    {
        const std::string_view bytes(utf8.data(), size_t(utf8.size()));
        const auto found = m_seen.find(bytes);
        if (found != m_seen.end())
            return found->second;
        QString text = QString::fromUtf8(utf8);
        m_seen.emplace(std::string(bytes), text);
        return text;
    }
    std::optional<QString> getOptional(const RawRow &row, int column)
    {
        if (row.isNull(column))
            return std::nullopt;
        return get(row.utf8(column));
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_seen;
};

std::optional<QString> optionalText(const RawRow &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

struct ReadRow {
    StockRow row;
    qint64 categoryId = 0;
};

ReadRow readRow(const Row &row)
{
    return { stockRowFrom(row), row.at(15).toLongLong() };
}

} // namespace

void StockListCache::clear()
{
    // Assigned rather than cleared, so that the memory goes too.
    m_state.reset();
    m_pendingQuantities = {};
    m_snapshot = std::make_shared<StockSnapshot>();
    m_categoryIds = {};
    m_text = QString();
    m_textEnds = {};
    m_variantIndex = {};
    m_variantIndexValid = false;
}

bool StockListCache::ensure(Database &db, const FirstRows &firstRows)
{
    const std::optional<DataState> state = db.dataState();
    if (state && m_state && *m_state == *state && patchPending(db))
        return true;
    clear();
    // A list read inside a transaction may hold rows the transaction later takes back.
    if (!state || state->inTransaction)
        return false;
    if (firstRows) {
        const SqlStatement statement = firstStockRowsStatement(kFirstRows);
        QList<StockRow> first;
        db.selectEach(
            statement.sql, statement.params, [&first](const Row &row) { first.append(stockRowFrom(row)); });
        StockSelection selection = StockSelection::of(std::move(first));
        selection.partial = true;
        firstRows(std::move(selection));
    }
    load(db, *state);
    return true;
}

bool StockListCache::patchPending(Database &db)
{
    if (m_pendingQuantities.isEmpty())
        return true;
    try {
        refreshQuantities(db, std::exchange(m_pendingQuantities, {}), {});
        return true;
    } catch (...) {
        return false;
    }
}

StockSnapshot &StockListCache::writable()
{
    if (m_snapshot.use_count() > 1)
        m_snapshot = std::make_shared<StockSnapshot>(*m_snapshot);
    return *m_snapshot;
}

void StockListCache::load(Database &db, const DataState &state)
{
    // The largest id bounds the count and costs one step down the table, where a count walks it all.
    const QList<Row> top = db.select(QStringLiteral("SELECT MAX(id) FROM variants"));
    const qsizetype expected = top.isEmpty() ? 0 : std::min<qint64>(top.first().at(0).toLongLong(), 1 << 24);
    // The rows are read straight into the kept list and then put in order where they are, so that a
    // large catalogue is never held twice.
    std::vector<qint64> categories;
    // Each title's UTF-8 bytes, one after another: the engine orders texts by these bytes.
    std::string titles;
    std::vector<std::pair<quint32, quint32>> titleAt; // offset, length
    QList<StockRow> rows;
    rows.reserve(expected);
    categories.reserve(size_t(expected));
    titleAt.reserve(size_t(expected));
    TextPool pool;
    const SqlStatement statement = stockListUnorderedStatement();
    db.selectEachRaw(statement.sql, statement.params, [&](const RawRow &row) {
        StockRow r;
        r.variant_id = row.integer(0);
        r.product_id = row.integer(1);
        const QByteArrayView title = row.utf8(2);
        titleAt.emplace_back(quint32(titles.size()), quint32(title.size()));
        titles.append(title.data(), size_t(title.size()));
        r.title = QString::fromUtf8(title);
        r.variant_name = pool.get(row.utf8(3));
        r.variant_count = 0;
        r.author = pool.getOptional(row, 5);
        r.publisher = pool.getOptional(row, 6);
        r.category = pool.getOptional(row, 7);
        r.barcode = optionalText(row, 8);
        r.sku = optionalText(row, 9);
        r.unit = pool.get(row.utf8(10));
        r.sale_price = row.integer(11);
        r.purchase_price = row.integer(12);
        r.min_stock = row.real(13);
        r.qty = row.real(14);
        rows.append(std::move(r));
        categories.push_back(row.isNull(15) ? 0 : row.integer(15));
    });
    const size_t n = size_t(rows.size());

    // List order: titles by their bytes, as the engine's binary collation compares them, then ids.
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const auto [offsetA, sizeA] = titleAt[a];
        const auto [offsetB, sizeB] = titleAt[b];
        const int byBytes
            = std::memcmp(titles.data() + offsetA, titles.data() + offsetB, std::min(sizeA, sizeB));
        if (byBytes != 0)
            return byBytes < 0;
        if (sizeA != sizeB)
            return sizeA < sizeB;
        return rows.at(a).variant_id < rows.at(b).variant_id;
    });
    // Place k takes the row at order[k]: each cycle of the permutation is walked once.
    std::vector<bool> placed(n);
    for (size_t start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        StockRow held = std::move(rows[qsizetype(start)]);
        const qint64 heldCategory = categories[start];
        size_t k = start;
        while (true) {
            placed[k] = true;
            const size_t from = order[k];
            if (from == start) {
                rows[qsizetype(k)] = std::move(held);
                categories[k] = heldCategory;
                break;
            }
            rows[qsizetype(k)] = std::move(rows[qsizetype(from)]);
            categories[k] = categories[from];
            k = from;
        }
    }
    m_categoryIds = std::move(categories);

    QHash<qint64, qint64> variantCounts;
    variantCounts.reserve(qsizetype(n));
    for (const StockRow &row : std::as_const(rows))
        ++variantCounts[row.product_id];
    m_textEnds.reserve(n);
    m_text.reserve(qsizetype(titles.size()) + 40 * qsizetype(n));
    for (StockRow &row : rows) {
        row.variant_count = variantCounts.value(row.product_id);
        appendSearchText(m_text, row);
        m_text += kRowEnd;
        m_textEnds.push_back(m_text.size());
    }
    m_text.squeeze();
    m_snapshot = std::make_shared<StockSnapshot>(std::move(rows));
    m_state = state;
}

qsizetype StockListCache::indexOfVariant(qint64 variantId)
{
    if (!m_variantIndexValid) {
        m_variantIndex.clear();
        m_variantIndex.reserve(m_snapshot->size());
        for (qsizetype i = 0; i < m_snapshot->size(); ++i)
            m_variantIndex.insert(m_snapshot->at(i).variant_id, i);
        m_variantIndexValid = true;
    }
    return m_variantIndex.value(variantId, -1);
}

bool StockListCache::passesStatement(qsizetype i, const StockFilter &filter) const
{
    const StockRow &row = m_snapshot->at(i);
    if (filter.categoryId != 0 && m_categoryIds[size_t(i)] != filter.categoryId)
        return false;
    if (!filter.author.isEmpty() && row.author != filter.author)
        return false;
    if (filter.lowOnly && !(row.qty < row.min_stock))
        return false;
    return true;
}

void StockListCache::collect(const StockFilter &filter, qsizetype limit, std::vector<int> &out) const
{
    const QString needle = filter.search.isEmpty() ? QString() : normalizeSearch(filter.search.trimmed());
    const StockSnapshot &rows = *m_snapshot;
    if (needle.isEmpty() || needle.contains(kSeparator) || needle.contains(kRowEnd)) {
        for (qsizetype i = 0; i < rows.size() && qsizetype(out.size()) < limit; ++i) {
            if (passesStatement(i, filter) && (needle.isEmpty() || matchesEachValue(rows.at(i), needle)))
                out.push_back(int(i));
        }
        return;
    }
    const QStringMatcher matcher(needle);
    qsizetype from = 0;
    while (qsizetype(out.size()) < limit) {
        const qsizetype at = matcher.indexIn(m_text, from);
        if (at < 0)
            break;
        const qsizetype i
            = std::upper_bound(m_textEnds.cbegin(), m_textEnds.cend(), at) - m_textEnds.cbegin();
        if (passesStatement(i, filter))
            out.push_back(int(i));
        from = m_textEnds[size_t(i)];
    }
}

std::optional<StockSelection> StockListCache::select(
    Database &db, const StockFilter &filter, const FirstRows &firstRows)
{
    const bool whole = filter.categoryId == 0 && filter.author.isEmpty() && !filter.lowOnly
        && normalizeSearch(filter.search.trimmed()).isEmpty();
    if (!ensure(db, whole ? firstRows : FirstRows {}))
        return std::nullopt;
    StockSelection selection;
    selection.snapshot = m_snapshot;
    if (whole) {
        selection.rows.resize(size_t(m_snapshot->size()));
        std::iota(selection.rows.begin(), selection.rows.end(), 0);
    } else {
        collect(filter, m_snapshot->size(), selection.rows);
    }
    return selection;
}

std::optional<QList<StockRow>> StockListCache::list(Database &db, const StockFilter &filter)
{
    std::optional<StockSelection> selection = select(db, filter);
    if (!selection)
        return std::nullopt;
    return selection->toList();
}

std::optional<QList<StockRow>> StockListCache::suggest(Database &db, const QString &search, int limit)
{
    if (!ensure(db))
        return std::nullopt;
    StockFilter filter;
    filter.search = search;
    StockSelection kept;
    kept.snapshot = m_snapshot;
    collect(filter, limit, kept.rows);
    return kept.toList();
}

std::optional<qint64> StockListCache::countLow(Database &db)
{
    if (!m_state)
        return std::nullopt;
    const std::optional<DataState> state = db.dataState();
    if (!state || !(*state == *m_state) || !patchPending(db))
        return std::nullopt;
    qint64 low = 0;
    for (qsizetype i = 0; i < m_snapshot->size(); ++i) {
        const StockRow &r = m_snapshot->at(i);
        low += r.qty < r.min_stock ? 1 : 0;
    }
    return low;
}

void StockListCache::refreshProduct(Database &db, qint64 productId)
{
    std::vector<ReadRow> fresh;
    const SqlStatement statement = productStockStatement(productId);
    db.selectEach(
        statement.sql, statement.params, [&fresh](const Row &row) { fresh.push_back(readRow(row)); });

    // The common case, a document: the same variants under the same title, so each row keeps its
    // place and only its values change.
    std::vector<qsizetype> places;
    for (const ReadRow &read : fresh) {
        const qsizetype i = indexOfVariant(read.row.variant_id);
        if (i < 0)
            break;
        const StockRow &held = m_snapshot->at(i);
        if (held.product_id != productId || held.title != read.row.title
            || held.variant_count != qint64(fresh.size()))
            break;
        places.push_back(i);
    }
    if (!fresh.empty() && places.size() == fresh.size()) {
        StockSnapshot &snapshot = writable();
        for (size_t k = 0; k < fresh.size(); ++k) {
            const qsizetype i = places[k];
            setRowText(i, searchText(fresh[k].row));
            m_categoryIds[size_t(i)] = fresh[k].categoryId;
            snapshot.mutableAt(i) = std::move(fresh[k].row);
        }
        return;
    }

    // Renamed, archived, new, or with variants added: take the product's rows out and put the
    // fresh ones where the list's order wants them, in a snapshot of a new layout (this walks the
    // whole list anyway).
    QList<StockRow> rows = m_snapshot->toList();
    qsizetype kept = 0;
    QString text;
    text.reserve(m_text.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).product_id == productId)
            continue;
        text += QStringView(m_text).sliced(textStart(i), m_textEnds[size_t(i)] - textStart(i));
        if (kept != i) {
            rows[kept] = std::move(rows[i]);
            m_categoryIds[size_t(kept)] = m_categoryIds[size_t(i)];
        }
        m_textEnds[size_t(kept)] = text.size();
        ++kept;
    }
    if (kept != rows.size()) {
        rows.resize(kept);
        m_categoryIds.resize(size_t(kept));
        m_textEnds.resize(size_t(kept));
        m_text = std::move(text);
    }
    for (ReadRow &read : fresh) {
        const auto at = std::lower_bound(rows.cbegin(), rows.cend(), read.row, listedBefore);
        const qsizetype i = at - rows.cbegin();
        const qsizetype start = textStart(i);
        m_textEnds.insert(m_textEnds.begin() + i, start);
        m_categoryIds.insert(m_categoryIds.begin() + i, read.categoryId);
        rows.insert(i, std::move(read.row));
        m_text.insert(start, kRowEnd);
        for (size_t k = size_t(i); k < m_textEnds.size(); ++k)
            ++m_textEnds[k];
        setRowText(i, searchText(rows.at(i)));
    }
    m_snapshot = std::make_shared<StockSnapshot>(std::move(rows));
    m_variantIndexValid = false;
}

void StockListCache::refreshQuantities(
    Database &db, const QSet<qint64> &variants, const QSet<qint64> &refreshed)
{
    QList<qint64> ids;
    for (const qint64 variant : variants) {
        const qsizetype i = indexOfVariant(variant);
        // Not listed: an archived product's variant, whose stock the list does not show.
        if (i >= 0 && !refreshed.contains(m_snapshot->at(i).product_id))
            ids.append(variant);
    }
    if (ids.isEmpty())
        return;
    const SqlStatement statement = stockQuantitiesStatement(ids);
    for (const Row &row : db.select(statement.sql, statement.params)) {
        const qsizetype i = indexOfVariant(row.at(0).toLongLong());
        const double qty = row.at(1).toDouble();
        if (m_snapshot->at(i).qty != qty)
            writable().mutableAt(i).qty = qty;
    }
}

void StockListCache::setRowText(qsizetype i, const QString &text)
{
    const qsizetype start = textStart(i);
    const qsizetype length = m_textEnds[size_t(i)] - 1 - start; // without the row's end mark
    if (QStringView(m_text).sliced(start, length) == text)
        return;
    m_text.replace(start, length, text);
    const qsizetype shift = text.size() - length;
    for (size_t k = size_t(i); k < m_textEnds.size(); ++k)
        m_textEnds[k] += shift;
}

StockListCache::Change::Change(Database &db)
    : m_db(db)
    , m_cache(db.stockListCache())
{
    if (!m_cache.isLoaded())
        return;
    m_before = db.dataState();
    m_wasValid = m_before && *m_before == *m_cache.m_state;
}

void StockListCache::Change::commit()
{
    if (!m_wasValid)
        return;
    const std::optional<DataState> after = m_db.dataState();
    // Inside a caller's transaction the write may still be rolled back, and another connection's
    // commit is not ours to patch: either way the list is read again when next asked for.
    if (!after || after->inTransaction || after->otherCommits != m_before->otherCommits) {
        m_cache.clear();
        return;
    }
    try {
        QSet<qint64> products = m_products;
        for (const qint64 variant : std::as_const(m_variants)) {
            // A variant the list does not hold belongs to an archived product: no row changes.
            const qsizetype i = m_cache.indexOfVariant(variant);
            if (i >= 0)
                products.insert(m_cache.m_snapshot->at(i).product_id);
        }
        if (!m_categories.isEmpty()) {
            for (size_t i = 0; i < m_cache.m_categoryIds.size(); ++i) {
                if (m_categories.contains(m_cache.m_categoryIds[i])) {
                    m_cache.m_categoryIds[i] = 0;
                    m_cache.writable().mutableAt(qsizetype(i)).category.reset();
                }
            }
        }
        // Quantities are read when the list is next read; a product read again now brings its own.
        m_cache.m_pendingQuantities.unite(m_moved);
        for (const qint64 product : std::as_const(products))
            m_cache.refreshProduct(m_db, product);
        m_cache.m_state = *after;
    } catch (...) {
        // The write itself has succeeded; the list is simply read again next time.
        m_cache.clear();
    }
}
