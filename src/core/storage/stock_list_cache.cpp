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
    // The text of these bytes in one column (slot) of rows made in list order: a product's rows
    // come together and share most of their values, which are then taken from the row before
    // without hashing them.
    QString get(QByteArrayView utf8, int slot)
    {
        Last &last = m_last[size_t(slot)];
        const std::string_view bytes(utf8.data(), size_t(utf8.size()));
        if (last.valid && last.bytes == bytes)
            return last.text;
        auto found = m_seen.find(bytes);
        if (found == m_seen.end())
            found = m_seen.emplace(std::string(bytes), QString::fromUtf8(utf8)).first;
        last = { found->first, found->second, true };
        return found->second;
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
    std::array<Last, 8> m_last {};
};

struct ReadRow {
    StockRow row;
    qint64 categoryId = 0;
};

ReadRow readRow(const Row &row)
{
    return { stockRowFrom(row), row.at(15).toLongLong() };
}

// The texts of the list statement's row, by their columns.
enum TextColumn { Title, VariantName, Author, Publisher, Category, Barcode, Sku, Unit, kTextColumns };
constexpr std::array<int, kTextColumns> kColumnOf { 2, 3, 5, 6, 7, 8, 9, 10 };

// One row as the engine gave it, its texts as UTF-8 bytes in its part's buffer: the thread that
// steps the statement only copies them, and pool threads make the rows afterwards.
struct RawStockRow {
    qint64 variantId = 0;
    qint64 productId = 0;
    qint64 salePrice = 0;
    qint64 purchasePrice = 0;
    qint64 categoryId = 0;
    double minStock = 0;
    double qty = 0;
    std::array<qint32, kTextColumns> start {}; // -1 for null
    std::array<qint32, kTextColumns> size {};
};

struct RawPart {
    std::vector<RawStockRow> rows;
    std::string bytes;

    void append(const RawRow &row)
    {
        RawStockRow r;
        r.variantId = row.integer(0);
        r.productId = row.integer(1);
        for (int c = 0; c < kTextColumns; ++c) {
            const int column = kColumnOf[size_t(c)];
            if (c != Title && c != VariantName && c != Unit && row.isNull(column)) {
                r.start[size_t(c)] = -1;
                continue;
            }
            const QByteArrayView utf8 = row.utf8(column);
            r.start[size_t(c)] = qint32(bytes.size());
            r.size[size_t(c)] = qint32(utf8.size());
            bytes.append(utf8.data(), size_t(utf8.size()));
        }
        r.salePrice = row.integer(11);
        r.purchasePrice = row.integer(12);
        r.minStock = row.real(13);
        r.qty = row.real(14);
        r.categoryId = row.isNull(15) ? 0 : row.integer(15);
        rows.push_back(r);
    }
    bool isNull(const RawStockRow &r, TextColumn c) const { return r.start[size_t(c)] < 0; }
    QByteArrayView text(const RawStockRow &r, TextColumn c) const
    {
        return QByteArrayView(bytes.data() + r.start[size_t(c)], r.size[size_t(c)]);
    }
};

// The whole list as the engine gave it, in parts of partRows rows (the last one may hold fewer).
struct RawList {
    qsizetype partRows = 1;
    qsizetype size = 0;
    std::vector<RawPart> parts;
    std::vector<quint64> titleHash; // row i's title's
    std::vector<qint64> variantIds; // row i's, kept together for the sort
    qint64 largestProduct = 0;

    const RawPart &partOf(qsizetype i) const { return parts[size_t(i / partRows)]; }
    const RawStockRow &row(qsizetype i) const { return partOf(i).rows[size_t(i % partRows)]; }
    std::string_view title(qsizetype i) const
    {
        const QByteArrayView bytes = partOf(i).text(row(i), Title);
        return std::string_view(bytes.data(), size_t(bytes.size()));
    }
};

RawList readRaw(Database &db, qsizetype partRows)
{
    RawList raw;
    raw.partRows = partRows;
    const SqlStatement statement = stockListUnorderedStatement();
    db.selectEachRaw(statement.sql, statement.params, [&raw](const RawRow &row) {
        if (raw.parts.empty() || qsizetype(raw.parts.back().rows.size()) == raw.partRows) {
            raw.parts.emplace_back();
            raw.parts.back().rows.reserve(size_t(raw.partRows));
        }
        raw.parts.back().append(row);
        const QByteArrayView title = row.utf8(2);
        raw.variantIds.push_back(raw.parts.back().rows.back().variantId);
        raw.titleHash.push_back(
            std::hash<std::string_view> {}(std::string_view(title.data(), size_t(title.size()))));
        raw.largestProduct = std::max(raw.largestProduct, raw.parts.back().rows.back().productId);
        ++raw.size;
    });
    return raw;
}

// Each row's title's place among the list's distinct titles in the order of their bytes, which is
// the engine's. The distinct titles are found in shards by their hashes, each shard on a pool
// thread, so that no one table of every title is looked up a row at a time.
std::vector<quint32> titleRanks(const RawList &raw, bool parallel)
{
    constexpr int kShards = 16;
    struct Shard {
        std::vector<std::string_view> titles; // distinct, in the order first seen
        std::vector<quint32> ranks; // of titles, among all shards' titles
    };
    std::array<Shard, kShards> shards;
    std::vector<quint32> local(size_t(raw.size)); // row i's title in its shard
    auto number = [&](int s) {
        std::unordered_map<std::string_view, quint32> seen;
        Shard &shard = shards[size_t(s)];
        for (qsizetype i = 0; i < raw.size; ++i) {
            if (int(raw.titleHash[size_t(i)] % kShards) != s)
                continue;
            const auto [at, added] = seen.try_emplace(raw.title(i), quint32(shard.titles.size()));
            if (added)
                shard.titles.push_back(at->first);
            local[size_t(i)] = at->second;
        }
    };
    std::vector<int> indices(kShards);
    std::iota(indices.begin(), indices.end(), 0);
    if (parallel)
        QtConcurrent::blockingMap(indices, number);
    else
        std::for_each(indices.begin(), indices.end(), number);
    // Equal titles are in one shard, so the shards' titles are the distinct titles.
    std::vector<std::pair<std::string_view, quint32 *>> all;
    for (Shard &shard : shards) {
        shard.ranks.resize(shard.titles.size());
        for (size_t k = 0; k < shard.titles.size(); ++k)
            all.emplace_back(shard.titles[k], &shard.ranks[k]);
    }
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t k = 0; k < all.size(); ++k)
        *all[k].second = quint32(k);
    std::vector<quint32> rank(size_t(raw.size));
    for (qsizetype i = 0; i < raw.size; ++i)
        rank[size_t(i)] = shards[size_t(raw.titleHash[size_t(i)] % kShards)].ranks[local[size_t(i)]];
    return rank;
}

// List order: titles by their bytes, as the engine's binary collation compares them, then variant
// ids. The rows are put in runs of one title by counting, and each run, which keeps the engine's
// order, is put in variant order where it is not in it already.
std::vector<quint32> listOrder(const RawList &raw, bool parallel)
{
    const std::vector<quint32> rank = titleRanks(raw, parallel);
    const quint32 titles = rank.empty() ? 0 : *std::max_element(rank.cbegin(), rank.cend()) + 1;
    std::vector<quint32> runStart(size_t(titles) + 1, 0);
    for (const quint32 r : rank)
        ++runStart[r + 1];
    std::partial_sum(runStart.begin(), runStart.end(), runStart.begin());
    std::vector<quint32> next(runStart.begin(), runStart.end() - 1);
    std::vector<quint32> order(size_t(raw.size));
    for (qsizetype i = 0; i < raw.size; ++i)
        order[next[rank[size_t(i)]]++] = quint32(i);
    const std::vector<qint64> &ids = raw.variantIds;
    auto byVariant = [&ids](quint32 a, quint32 b) { return ids[a] < ids[b]; };
    for (size_t t = 0; t + 1 < runStart.size(); ++t) {
        const auto first = order.begin() + runStart[t];
        const auto last = order.begin() + runStart[t + 1];
        if (!std::is_sorted(first, last, byVariant))
            std::sort(first, last, byVariant);
    }
    return order;
}

// How many variants each product of a list has, all of which the list holds. Product ids are dense
// in practice: counted in an array when they fit one of about the list's size, by hash otherwise.
class VariantCounts {
public:
    explicit VariantCounts(const RawList &raw)
        : m_dense(raw.largestProduct <= 4 * raw.size + 1024)
    {
        if (m_dense)
            m_counts.resize(size_t(std::max<qint64>(raw.largestProduct, 0)) + 1);
        for (qsizetype i = 0; i < raw.size; ++i) {
            const qint64 product = raw.row(i).productId;
            if (m_dense)
                ++m_counts[size_t(std::max<qint64>(product, 0))];
            else
                ++m_byHash[product];
        }
    }
    qint64 of(qint64 product) const
    {
        return m_dense ? m_counts[size_t(std::max<qint64>(product, 0))] : m_byHash.value(product);
    }

private:
    bool m_dense;
    std::vector<qint32> m_counts;
    QHash<qint64, qint32> m_byHash;
};

// One raw row made into a StockRow; the pool shares the texts that repeat.
StockRow makeRow(const RawList &raw, qsizetype i, const VariantCounts &counts, TextPool &pool)
{
    const RawPart &part = raw.partOf(i);
    const RawStockRow &r = raw.row(i);
    auto optional = [&](TextColumn c, bool shared) -> std::optional<QString> {
        if (part.isNull(r, c))
            return std::nullopt;
        return shared ? pool.get(part.text(r, c), c) : QString::fromUtf8(part.text(r, c));
    };
    StockRow row;
    row.variant_id = r.variantId;
    row.product_id = r.productId;
    row.title = pool.get(part.text(r, Title), Title);
    row.variant_name = pool.get(part.text(r, VariantName), VariantName);
    row.variant_count = counts.of(r.productId);
    row.author = optional(Author, true);
    row.publisher = optional(Publisher, true);
    row.category = optional(Category, true);
    // Barcodes and SKUs are each variant's own: nothing to share.
    row.barcode = optional(Barcode, false);
    row.sku = optional(Sku, false);
    row.unit = pool.get(part.text(r, Unit), Unit);
    row.sale_price = r.salePrice;
    row.purchase_price = r.purchasePrice;
    row.min_stock = r.minStock;
    row.qty = r.qty;
    return row;
}

// The search texts of consecutive rows, each closed by its end mark, and where each row's ends.
struct SearchTexts {
    QString text;
    std::vector<qsizetype> ends;

    void reserve(qsizetype rows)
    {
        text.reserve(64 * rows);
        ends.reserve(size_t(rows));
    }
    // Rows of one title are neighbours and share its text: it is normalised once per run of them.
    void append(const StockRow &row)
    {
        if (row.title.constData() != m_lastTitle || row.title.size() != m_lastTitleSize) {
            m_titleText.clear();
            appendNormalizedSearch(m_titleText, row.title);
            m_lastTitle = row.title.constData();
            m_lastTitleSize = row.title.size();
        }
        text += m_titleText;
        appendOtherSearchText(text, row);
        text += kRowEnd;
        ends.push_back(text.size());
    }

private:
    const QChar *m_lastTitle = nullptr;
    qsizetype m_lastTitleSize = -1;
    QString m_titleText;
};

// The parts' texts one after another, in their order; a list's many parts are copied in place on
// pool threads.
void joinTexts(std::vector<SearchTexts> &parts, QString &text, std::vector<qsizetype> &ends)
{
    std::vector<qsizetype> textAt(parts.size() + 1, 0);
    std::vector<size_t> rowAt(parts.size() + 1, 0);
    for (size_t k = 0; k < parts.size(); ++k) {
        textAt[k + 1] = textAt[k] + parts[k].text.size();
        rowAt[k + 1] = rowAt[k] + parts[k].ends.size();
    }
    text = QString(textAt.back(), Qt::Uninitialized);
    ends.resize(rowAt.back());
    QChar *into = text.data();
    auto copy = [&](int k) {
        const SearchTexts &part = parts[size_t(k)];
        std::copy(part.text.cbegin(), part.text.cend(), into + textAt[size_t(k)]);
        for (size_t r = 0; r < part.ends.size(); ++r)
            ends[rowAt[size_t(k)] + r] = textAt[size_t(k)] + part.ends[r];
    };
    std::vector<int> indices(parts.size());
    std::iota(indices.begin(), indices.end(), 0);
    if (parts.size() > 1)
        QtConcurrent::blockingMap(indices, copy);
    else
        std::for_each(indices.begin(), indices.end(), copy);
    parts = {};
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
        // The index on the live products' titles hands these over in a few steps.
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
    const RawList raw = readRaw(db, std::clamp<qsizetype>(m_parallelFrom / 8, 16, kPartRows));
    const std::vector<quint32> order = listOrder(raw, raw.size >= m_parallelFrom);
    const VariantCounts counts(raw);
    // The rows are made from the raw ones straight into the snapshot's blocks, in list order and
    // with their search texts; a large list's in stretches of blocks on pool threads, joined in
    // list order.
    const qsizetype n = raw.size;
    const qsizetype blocks = (n + StockSnapshot::kBlockSize - 1) / StockSnapshot::kBlockSize;
    const int stretches = n >= m_parallelFrom
        ? int(std::clamp<qsizetype>(blocks, 1, qsizetype(4) * std::max(1, QThread::idealThreadCount())))
        : 1;
    std::vector<std::shared_ptr<QList<StockRow>>> made(static_cast<size_t>(blocks));
    std::vector<SearchTexts> texts(static_cast<size_t>(stretches));
    m_categoryIds.assign(size_t(n), 0);
    auto make = [&](int stretch) {
        TextPool pool;
        SearchTexts &text = texts[size_t(stretch)];
        const qsizetype firstBlock = blocks * stretch / stretches;
        const qsizetype endBlock = blocks * (stretch + 1) / stretches;
        text.reserve((endBlock - firstBlock) * StockSnapshot::kBlockSize);
        for (qsizetype b = firstBlock; b < endBlock; ++b) {
            auto block = std::make_shared<QList<StockRow>>();
            const qsizetype from = b * StockSnapshot::kBlockSize;
            const qsizetype to = std::min(n, from + StockSnapshot::kBlockSize);
            block->reserve(to - from);
            for (qsizetype k = from; k < to; ++k) {
                const qsizetype i = order[size_t(k)];
                block->append(makeRow(raw, i, counts, pool));
                text.append(block->constLast());
                m_categoryIds[size_t(k)] = raw.row(i).categoryId;
            }
            made[size_t(b)] = std::move(block);
        }
    };
    if (stretches == 1) {
        make(0);
    } else {
        std::vector<int> indices(static_cast<size_t>(stretches));
        std::iota(indices.begin(), indices.end(), 0);
        QtConcurrent::blockingMap(indices, make);
    }
    m_snapshot = StockSnapshot::ofBlocks(std::move(made));
    joinTexts(texts, m_text, m_textEnds);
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
