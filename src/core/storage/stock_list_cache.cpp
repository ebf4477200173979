#include "core/storage/stock_list_cache.h"

#include "core/storage/search_text.h"
#include "core/storage/stock_query.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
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

// The searched values after the title, each after its separator.
void appendOtherSearchText(QString &out, const StockRow &row)
{
    for (const std::optional<QString> *value : { &row.author, &row.barcode, &row.sku }) {
        out += kSeparator;
        if (*value)
            appendNormalizedSearch(out, **value);
    }
}

void appendSearchText(QString &out, const StockRow &row)
{
    appendNormalizedSearch(out, row.title);
    appendOtherSearchText(out, row);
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
    // The same for one column of the rows read in turn: a product's rows come together and share
    // most of their values, which are then taken from the row before without hashing them.
    QString get(const RawRow &row, int column)
    {
        const QByteArrayView utf8 = row.utf8(column);
        Last &last = m_last[size_t(column)];
        const std::string_view bytes(utf8.data(), size_t(utf8.size()));
        if (last.valid && last.bytes == bytes)
            return last.text;
        auto found = m_seen.find(bytes);
        if (found == m_seen.end())
            found = m_seen.emplace(std::string(bytes), QString::fromUtf8(utf8)).first;
        last = { found->first, found->second, true };
        return found->second;
    }
    std::optional<QString> getOptional(const RawRow &row, int column)
    {
        if (row.isNull(column))
            return std::nullopt;
        return get(row, column);
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    struct Last {
        std::string_view bytes; // the map's own key, which stays where it is
        QString text;
        bool valid = false;
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_seen;
    std::array<Last, 32> m_last {};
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

// The titles of a list being read, one shared copy of each, numbered in the order first seen.
class TitlePool {
public:
    QString get(QByteArrayView utf8, std::vector<quint32> &titleOf)
    {
        const std::string_view bytes(utf8.data(), size_t(utf8.size()));
        auto found = m_seen.find(bytes);
        if (found == m_seen.end()) {
            found = m_seen.emplace(std::string(bytes), quint32(m_texts.size())).first;
            m_texts.push_back(QString::fromUtf8(utf8));
            m_bytes.push_back(&found->first);
        }
        titleOf.push_back(found->second);
        return m_texts[found->second];
    }
    // Each title's place among them all in the order of their bytes, which is the engine's.
    std::vector<quint32> ranks() const
    {
        std::vector<quint32> byBytes(m_bytes.size());
        std::iota(byBytes.begin(), byBytes.end(), 0);
        std::sort(byBytes.begin(), byBytes.end(),
            [this](quint32 a, quint32 b) { return *m_bytes[a] < *m_bytes[b]; });
        std::vector<quint32> rank(m_bytes.size());
        for (size_t k = 0; k < byBytes.size(); ++k)
            rank[byBytes[k]] = quint32(k);
        return rank;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    // Node-based, so the keys stay where they are as the table grows.
    std::unordered_map<std::string, quint32, Hash, std::equal_to<>> m_seen;
    std::vector<QString> m_texts;
    std::vector<const std::string *> m_bytes;
};

// The whole list as read, in the engine's order, before it is put in list order.
struct ReadList {
    QList<StockRow> rows;
    std::vector<qint64> categories; // row i's category, 0 for none
    std::vector<quint32> titleOf; // row i's title, numbered by the pool
    TitlePool titles;
};

ReadList readUnordered(Database &db, qsizetype expected)
{
    ReadList read;
    read.rows.reserve(expected);
    read.categories.reserve(size_t(expected));
    read.titleOf.reserve(size_t(expected));
    TextPool pool;
    const SqlStatement statement = stockListUnorderedStatement();
    db.selectEachRaw(statement.sql, statement.params, [&](const RawRow &row) {
        StockRow r;
        r.variant_id = row.integer(0);
        r.product_id = row.integer(1);
        // Titles repeat across products too: one copy each, numbered for the sort.
        r.title = read.titles.get(row.utf8(2), read.titleOf);
        r.variant_name = pool.get(row, 3);
        r.variant_count = 0;
        r.author = pool.getOptional(row, 5);
        r.publisher = pool.getOptional(row, 6);
        r.category = pool.getOptional(row, 7);
        r.barcode = optionalText(row, 8);
        r.sku = optionalText(row, 9);
        r.unit = pool.get(row, 10);
        r.sale_price = row.integer(11);
        r.purchase_price = row.integer(12);
        r.min_stock = row.real(13);
        r.qty = row.real(14);
        read.rows.append(std::move(r));
        read.categories.push_back(row.isNull(15) ? 0 : row.integer(15));
    });
    return read;
}

void countVariants(QList<StockRow> &rows)
{
    // Product ids are dense in practice: counted in an array when they fit one of about the list's
    // size, by hash otherwise.
    qint64 largest = 0;
    for (const StockRow &row : std::as_const(rows))
        largest = std::max(largest, row.product_id);
    if (largest <= 4 * rows.size() + 1024) {
        std::vector<qint32> counts(size_t(largest) + 1);
        for (const StockRow &row : std::as_const(rows))
            ++counts[size_t(std::max<qint64>(row.product_id, 0))];
        for (StockRow &row : rows)
            row.variant_count = counts[size_t(std::max<qint64>(row.product_id, 0))];
        return;
    }
    QHash<qint64, qint64> counts;
    counts.reserve(rows.size());
    for (const StockRow &row : std::as_const(rows))
        ++counts[row.product_id];
    for (StockRow &row : rows)
        row.variant_count = counts.value(row.product_id);
}

// The search texts of rows [from, to), each closed by its end mark, and where each row's ends.
struct SearchTexts {
    QString text;
    std::vector<qsizetype> ends;
};

SearchTexts searchTexts(const StockSnapshot &rows, qsizetype from, qsizetype to)
{
    SearchTexts made;
    made.ends.reserve(size_t(to - from));
    made.text.reserve(64 * (to - from));
    // Rows of one title are neighbours and share its text: it is normalised once per run of them.
    const QChar *lastTitle = nullptr;
    qsizetype lastTitleSize = -1;
    QString titleText;
    for (qsizetype i = from; i < to; ++i) {
        const StockRow &row = rows.at(i);
        if (row.title.constData() != lastTitle || row.title.size() != lastTitleSize) {
            titleText.clear();
            appendNormalizedSearch(titleText, row.title);
            lastTitle = row.title.constData();
            lastTitleSize = row.title.size();
        }
        made.text += titleText;
        appendOtherSearchText(made.text, row);
        made.text += kRowEnd;
        made.ends.push_back(made.text.size());
    }
    return made;
}

// The live products that can hold the list's first `limit` rows: those whose title is among the
// first `limit` titles, ties included, in one pass that keeps only titles not past the limit-th
// smallest seen so far. Titles compare by their bytes, as the engine's binary collation does.
QList<qint64> firstProducts(Database &db, int limit)
{
    struct Candidate {
        std::string title;
        qint64 id = 0;
    };
    std::vector<Candidate> kept;
    std::string bound; // once set, no title past it can be among the first
    bool bounded = false;
    const size_t wanted = size_t(std::max(1, limit));
    size_t pruneAt = 4 * wanted;
    auto prune = [&] {
        auto byTitle = [](const Candidate &a, const Candidate &b) { return a.title < b.title; };
        std::nth_element(kept.begin(), kept.begin() + qsizetype(wanted - 1), kept.end(), byTitle);
        bound = kept[wanted - 1].title;
        bounded = true;
        std::erase_if(kept, [&bound](const Candidate &c) { return c.title > bound; });
    };
    const SqlStatement statement = liveTitlesStatement();
    db.selectEachRaw(statement.sql, statement.params, [&](const RawRow &row) {
        const QByteArrayView utf8 = row.utf8(1);
        const std::string_view title(utf8.data(), size_t(utf8.size()));
        if (bounded && title > std::string_view(bound))
            return;
        kept.push_back({ std::string(title), row.integer(0) });
        // Doubling the mark keeps the pass linear even when many titles tie with the bound.
        if (kept.size() >= pruneAt) {
            prune();
            pruneAt = std::max(4 * wanted, 2 * kept.size());
        }
    });
    if (kept.size() > wanted)
        prune();
    QList<qint64> ids;
    ids.reserve(qsizetype(kept.size()));
    for (const Candidate &c : kept)
        ids.append(c.id);
    return ids;
}

// Where needle (its first character, then the rest) next occurs in text from `from`, or -1.
qsizetype indexOf(QStringView text, QChar first, QStringView rest, qsizetype from)
{
    while (true) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || rest.isEmpty())
            return at;
        if (text.size() - at - 1 >= rest.size() && text.sliced(at + 1, rest.size()) == rest)
            return at;
        from = at + 1;
    }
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
        const SqlStatement statement = firstStockRowsStatement(firstProducts(db, kFirstRows), kFirstRows);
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
    ReadList read = readUnordered(db, expected);
    const size_t n = size_t(read.rows.size());
    countVariants(read.rows);

    // List order: titles by their bytes, as the engine's binary collation compares them, then ids.
    // Each distinct title is ranked once, so the rows sort by two integers.
    const std::vector<quint32> rank = read.titles.ranks();
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const quint32 rankA = rank[read.titleOf[a]];
        const quint32 rankB = rank[read.titleOf[b]];
        if (rankA != rankB)
            return rankA < rankB;
        return read.rows.at(a).variant_id < read.rows.at(b).variant_id;
    });
    m_categoryIds.resize(n);
    for (size_t k = 0; k < n; ++k)
        m_categoryIds[k] = read.categories[order[k]];
    // The rows go from the read list straight into the snapshot's blocks in list order: each is
    // moved once, and the read list is gone before the search texts are made.
    m_snapshot = std::make_shared<StockSnapshot>(std::move(read.rows), order);
    read = {};
    buildSearchText();
    m_state = state;
}

void StockListCache::buildSearchText()
{
    const StockSnapshot &rows = *m_snapshot;
    const qsizetype n = rows.size();
    // A large list's texts are made in stretches of rows on pool threads and joined in list order.
    const int parts = n >= m_parallelFrom ? std::clamp(QThread::idealThreadCount(), 2, kMostParts) : 1;
    std::vector<SearchTexts> made(static_cast<size_t>(parts));
    std::vector<int> indices(static_cast<size_t>(parts));
    std::iota(indices.begin(), indices.end(), 0);
    auto make
        = [&](int part) { made[size_t(part)] = searchTexts(rows, n * part / parts, n * (part + 1) / parts); };
    if (parts == 1)
        make(0);
    else
        QtConcurrent::blockingMap(indices, make);
    qsizetype total = 0;
    for (const SearchTexts &part : made)
        total += part.text.size();
    m_text = QString();
    m_text.reserve(total);
    m_textEnds.clear();
    m_textEnds.reserve(size_t(n));
    for (SearchTexts &part : made) {
        const qsizetype base = m_text.size();
        m_text += part.text;
        for (const qsizetype end : part.ends)
            m_textEnds.push_back(base + end);
        part = {};
    }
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
    const qsizetype n = m_snapshot->size();
    // A search over the whole of a large list is split into stretches of rows, each searched on a
    // pool thread; the stretches are joined in list order, so the answer is the one pass's.
    const int parts
        = limit >= n && n >= m_parallelFrom ? std::clamp(QThread::idealThreadCount(), 2, kMostParts) : 1;
    if (parts == 1) {
        collectRange(needle, filter, 0, n, limit, out);
        return;
    }
    const int used = parts;
    std::vector<std::vector<int>> found(static_cast<size_t>(used));
    std::vector<int> indices(static_cast<size_t>(used));
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(indices, [&](int part) {
        const qsizetype from = n * part / used;
        const qsizetype to = n * (part + 1) / used;
        collectRange(needle, filter, from, to, to - from, found[size_t(part)]);
    });
    size_t total = out.size();
    for (const std::vector<int> &f : found)
        total += f.size();
    out.reserve(total);
    for (const std::vector<int> &f : found)
        out.insert(out.end(), f.begin(), f.end());
}

void StockListCache::collectRange(const QString &needle, const StockFilter &filter, qsizetype from,
    qsizetype to, qsizetype limit, std::vector<int> &out) const
{
    const StockSnapshot &rows = *m_snapshot;
    if (needle.isEmpty() || needle.contains(kSeparator) || needle.contains(kRowEnd)) {
        for (qsizetype i = from; i < to && qsizetype(out.size()) < limit; ++i) {
            if (passesStatement(i, filter) && (needle.isEmpty() || matchesEachValue(rows.at(i), needle)))
                out.push_back(int(i));
        }
        return;
    }
    // The needle's first character is found by the library's vectorised scan and the rest compared
    // where it is: several times the speed of a general matcher over a whole list's texts, whose
    // search texts are mostly letters the needle does not start with.
    const QChar first = needle.front();
    const QStringView rest = QStringView(needle).sliced(1);
    const qsizetype end = to == 0 ? 0 : m_textEnds[size_t(to - 1)];
    const QStringView text = QStringView(m_text).first(end);
    qsizetype at = textStart(from);
    qsizetype i = from;
    while (qsizetype(out.size()) < limit) {
        at = indexOf(text, first, rest, at);
        if (at < 0)
            break;
        // Matches come in order: the row is found by stepping on from the last one, and by halving
        // only when it is far.
        if (m_textEnds[size_t(i)] <= at) {
            const auto near = m_textEnds.cbegin() + i;
            const auto far = m_textEnds.cbegin() + std::min<qsizetype>(to, i + 8);
            auto found = std::upper_bound(near, far, at);
            if (found == far && (far - m_textEnds.cbegin()) < to)
                found = std::upper_bound(far, m_textEnds.cbegin() + to, at);
            i = found - m_textEnds.cbegin();
        }
        if (passesStatement(i, filter))
            out.push_back(int(i));
        at = m_textEnds[size_t(i)];
        ++i;
        if (i >= to)
            break;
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
