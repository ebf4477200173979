#include "core/storage/stock_list_cache.h"

#include "core/storage/search_text.h"
#include "core/storage/stock_query.h"

#include <QStringMatcher>

#include <algorithm>

namespace {

// Join the normalised searched values of a row, and close each row's text. A search text without
// either character can only match inside one value, so one pass over the joined texts of all rows
// answers for every value of every row.
constexpr QChar kSeparator(0xFFFF);
constexpr QChar kRowEnd(0xFFFE);

QString searchText(const StockRow &row)
{
    QString text = normalizeSearch(row.title);
    for (const std::optional<QString> *value : { &row.author, &row.barcode, &row.sku }) {
        text += kSeparator;
        if (*value)
            text += normalizeSearch(**value);
    }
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
// of each keeps a large list small.
class Interner {
public:
    void apply(QString &text)
    {
        const auto found = m_seen.constFind(text);
        if (found != m_seen.cend())
            text = *found;
        else
            m_seen.insert(text);
    }
    void apply(std::optional<QString> &text)
    {
        if (text)
            apply(*text);
    }

private:
    QSet<QString> m_seen;
};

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
    m_rows = {};
    m_categoryIds = {};
    m_text = QString();
    m_textEnds = {};
    m_variantIndex = {};
    m_variantIndexValid = false;
}

bool StockListCache::ensure(Database &db)
{
    const std::optional<DataState> state = db.dataState();
    if (state && m_state && *m_state == *state)
        return true;
    clear();
    // A list read inside a transaction may hold rows the transaction later takes back.
    if (!state || state->inTransaction)
        return false;
    load(db, *state);
    return true;
}

void StockListCache::load(Database &db, const DataState &state)
{
    const QList<Row> count = db.select(QStringLiteral("SELECT COUNT(*) FROM variants"));
    const qsizetype expected = count.isEmpty() ? 0 : count.first().at(0).toLongLong();
    m_rows.reserve(expected);
    m_categoryIds.reserve(size_t(expected));
    m_textEnds.reserve(size_t(expected));
    Interner interner;
    try {
        const SqlStatement statement = stockListWithCategoryStatement();
        db.selectEach(statement.sql, statement.params, [&](const Row &row) {
            ReadRow read = readRow(row);
            interner.apply(read.row.variant_name);
            interner.apply(read.row.author);
            interner.apply(read.row.publisher);
            interner.apply(read.row.category);
            interner.apply(read.row.unit);
            m_text += searchText(read.row);
            m_text += kRowEnd;
            m_textEnds.push_back(m_text.size());
            m_rows.append(std::move(read.row));
            m_categoryIds.push_back(read.categoryId);
        });
    } catch (...) {
        clear();
        throw;
    }
    QHash<qint64, qint64> variantCounts;
    for (const StockRow &row : std::as_const(m_rows))
        ++variantCounts[row.product_id];
    for (StockRow &row : m_rows)
        row.variant_count = variantCounts.value(row.product_id);
    m_text.squeeze();
    m_state = state;
}

qsizetype StockListCache::indexOfVariant(qint64 variantId)
{
    if (!m_variantIndexValid) {
        m_variantIndex.clear();
        m_variantIndex.reserve(m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_variantIndex.insert(m_rows.at(i).variant_id, i);
        m_variantIndexValid = true;
    }
    return m_variantIndex.value(variantId, -1);
}

bool StockListCache::passesStatement(qsizetype i, const StockFilter &filter) const
{
    const StockRow &row = m_rows.at(i);
    if (filter.categoryId != 0 && m_categoryIds[size_t(i)] != filter.categoryId)
        return false;
    if (!filter.author.isEmpty() && row.author != filter.author)
        return false;
    if (filter.lowOnly && !(row.qty < row.min_stock))
        return false;
    return true;
}

void StockListCache::collect(const StockFilter &filter, qsizetype limit, QList<StockRow> &out) const
{
    const QString needle = filter.search.isEmpty() ? QString() : normalizeSearch(filter.search.trimmed());
    if (needle.isEmpty() || needle.contains(kSeparator) || needle.contains(kRowEnd)) {
        for (qsizetype i = 0; i < m_rows.size() && out.size() < limit; ++i) {
            if (passesStatement(i, filter) && (needle.isEmpty() || matchesEachValue(m_rows.at(i), needle)))
                out.append(m_rows.at(i));
        }
        return;
    }
    const QStringMatcher matcher(needle);
    qsizetype from = 0;
    while (out.size() < limit) {
        const qsizetype at = matcher.indexIn(m_text, from);
        if (at < 0)
            break;
        const qsizetype i
            = std::upper_bound(m_textEnds.cbegin(), m_textEnds.cend(), at) - m_textEnds.cbegin();
        if (passesStatement(i, filter))
            out.append(m_rows.at(i));
        from = m_textEnds[size_t(i)];
    }
}

std::optional<QList<StockRow>> StockListCache::list(Database &db, const StockFilter &filter)
{
    if (!ensure(db))
        return std::nullopt;
    if (filter.categoryId == 0 && filter.author.isEmpty() && !filter.lowOnly
        && normalizeSearch(filter.search.trimmed()).isEmpty())
        return m_rows;
    QList<StockRow> kept;
    collect(filter, m_rows.size(), kept);
    return kept;
}

std::optional<QList<StockRow>> StockListCache::suggest(Database &db, const QString &search, int limit)
{
    if (!ensure(db))
        return std::nullopt;
    StockFilter filter;
    filter.search = search;
    QList<StockRow> kept;
    collect(filter, limit, kept);
    return kept;
}

std::optional<qint64> StockListCache::countLow(Database &db)
{
    if (!m_state)
        return std::nullopt;
    const std::optional<DataState> state = db.dataState();
    if (!state || !(*state == *m_state))
        return std::nullopt;
    return std::count_if(
        m_rows.cbegin(), m_rows.cend(), [](const StockRow &r) { return r.qty < r.min_stock; });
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
        if (i < 0 || m_rows.at(i).product_id != productId || m_rows.at(i).title != read.row.title
            || m_rows.at(i).variant_count != qint64(fresh.size()))
            break;
        places.push_back(i);
    }
    if (!fresh.empty() && places.size() == fresh.size()) {
        for (size_t k = 0; k < fresh.size(); ++k) {
            const qsizetype i = places[k];
            setRowText(i, searchText(fresh[k].row));
            m_categoryIds[size_t(i)] = fresh[k].categoryId;
            m_rows[i] = std::move(fresh[k].row);
        }
        return;
    }

    // Renamed, archived, new, or with variants added: take the product's rows out and put the
    // fresh ones where the list's order wants them.
    qsizetype kept = 0;
    QString text;
    text.reserve(m_text.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).product_id == productId)
            continue;
        text += QStringView(m_text).sliced(textStart(i), m_textEnds[size_t(i)] - textStart(i));
        if (kept != i) {
            m_rows[kept] = std::move(m_rows[i]);
            m_categoryIds[size_t(kept)] = m_categoryIds[size_t(i)];
        }
        m_textEnds[size_t(kept)] = text.size();
        ++kept;
    }
    if (kept != m_rows.size()) {
        m_rows.resize(kept);
        m_categoryIds.resize(size_t(kept));
        m_textEnds.resize(size_t(kept));
        m_text = std::move(text);
    }
    for (ReadRow &read : fresh) {
        const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), read.row, listedBefore);
        const qsizetype i = at - m_rows.cbegin();
        const qsizetype start = textStart(i);
        m_textEnds.insert(m_textEnds.begin() + i, start);
        m_categoryIds.insert(m_categoryIds.begin() + i, read.categoryId);
        m_rows.insert(i, std::move(read.row));
        m_text.insert(start, kRowEnd);
        for (size_t k = size_t(i); k < m_textEnds.size(); ++k)
            ++m_textEnds[k];
        setRowText(i, searchText(m_rows.at(i)));
    }
    m_variantIndexValid = false;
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
                products.insert(m_cache.m_rows.at(i).product_id);
        }
        if (!m_categories.isEmpty()) {
            for (size_t i = 0; i < m_cache.m_categoryIds.size(); ++i) {
                if (m_categories.contains(m_cache.m_categoryIds[i])) {
                    m_cache.m_categoryIds[i] = 0;
                    m_cache.m_rows[qsizetype(i)].category.reset();
                }
            }
        }
        for (const qint64 product : std::as_const(products))
            m_cache.refreshProduct(m_db, product);
        m_cache.m_state = *after;
    } catch (...) {
        // The write itself has succeeded; the list is simply read again next time.
        m_cache.clear();
    }
}
