#include "gui/catalogue/stock_collation.h"

#include <QLocale>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <optional>

StockCollation::StockCollation()
    : m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{ }

std::vector<quint32> StockCollation::places(const QList<StockRow> &rows, Text text)
{
    QMutexLocker lock(&m_mutex);
    return placesOf(
        rows.size(), [&rows](qsizetype i) -> const StockRow & { return rows.at(i); }, text);
}

std::vector<quint32> StockCollation::places(const StockSelection &rows, Text text)
{
    QMutexLocker lock(&m_mutex);
    return placesOf(
        rows.size(), [&rows](qsizetype i) -> const StockRow & { return rows.at(i); }, text);
}

std::shared_ptr<const StockCollation::TitleOrder> StockCollation::titleOrder(const StockSnapshotPtr &snapshot)
{
    QMutexLocker lock(&m_mutex);
    if (m_titleOrder && m_orderLayout == snapshot->layout())
        return m_titleOrder;
    auto made = std::make_shared<TitleOrder>();
    const StockSnapshot &rows = *snapshot;
    made->places = placesOf(
        rows.size(), [&rows](qsizetype i) -> const StockRow & { return rows.at(i); }, Text::Title);
    // Places are dense and fewer than the rows: counting puts the rows in their order in two passes,
    // each place's rows in snapshot order, as a stable sort by place would.
    const std::vector<quint32> &places = made->places;
    const quint32 count = places.empty() ? 0 : *std::max_element(places.cbegin(), places.cend()) + 1;
    std::vector<size_t> next(size_t(count) + 1, 0);
    for (const quint32 place : places)
        ++next[place + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    made->order.resize(places.size());
    for (size_t i = 0; i < places.size(); ++i)
        made->order[next[places[i]]++] = int(i);
    m_orderLayout = snapshot->layout();
    m_titleOrder = std::move(made);
    return m_titleOrder;
}

void StockCollation::makeKeys(const std::vector<const QString *> &texts)
{
    std::vector<const QString *> missing;
    for (const QString *t : texts) {
        if (!m_keyCache.contains(*t))
            missing.push_back(t);
    }
    // A whole catalogue's titles are many thousand keys: made in stretches on pool threads, each
    // with a collator of its own (one is not to be shared between threads), like the kept one.
    constexpr size_t kStretch = 2048;
    const size_t stretches = (missing.size() + kStretch - 1) / kStretch;
    std::vector<std::vector<QCollatorSortKey>> made(stretches);
    auto make = [&](size_t stretch) {
        std::optional<QCollator> own;
        if (stretches > 1)
            own.emplace(m_collator.locale());
        const QCollator &collator = own ? *own : m_collator;
        const size_t end = std::min(missing.size(), (stretch + 1) * kStretch);
        made[stretch].reserve(end - stretch * kStretch);
        for (size_t k = stretch * kStretch; k < end; ++k)
            made[stretch].push_back(collator.sortKey(*missing[k]));
    };
    std::vector<size_t> indices(stretches);
    std::iota(indices.begin(), indices.end(), size_t(0));
    if (stretches > 1)
        QtConcurrent::blockingMap(indices, make);
    else
        std::for_each(indices.begin(), indices.end(), make);
    for (size_t k = 0; k < missing.size(); ++k)
        m_keyCache.insert(*missing[k], made[k / kStretch][k % kStretch]);
}

template <typename At> std::vector<quint32> StockCollation::placesOf(qsizetype count, const At &at, Text text)
{
    auto textOf = [text](const StockRow &r) -> const QString & {
        static const QString none;
        return text == Text::Title ? r.title : (r.author ? *r.author : none);
    };
    QHash<QString, quint32> &known = m_places[text == Text::Title ? 0 : 1];
    const size_t n = size_t(count);
    std::vector<quint32> made;
    made.reserve(n);
    // The whole list comes in title order, so a title repeats in the rows just before; its place is
    // taken from there without hashing it again.
    const QString *previous = nullptr;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &t = textOf(at(i));
        if (previous && *previous == t) {
            made.push_back(made.back());
            continue;
        }
        const auto it = known.constFind(t);
        if (it == known.cend())
            break;
        made.push_back(*it);
        previous = &t;
    }
    if (made.size() == n)
        return made;

    // A text without a place: the places are worked out afresh for the distinct texts of these rows.
    // A catalogue repeats its titles and authors many times over, so sorting each text once instead
    // of once per row is most of the work saved.
    std::vector<quint32> distinctOf(n); // row -> index into texts
    std::vector<const QString *> texts;
    QHash<QString, quint32> seen;
    previous = nullptr;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &t = textOf(at(i));
        if (previous && *previous == t) {
            distinctOf[size_t(i)] = distinctOf[size_t(i - 1)];
            continue;
        }
        previous = &t;
        auto it = seen.constFind(t);
        if (it == seen.cend()) {
            it = seen.insert(t, quint32(texts.size()));
            texts.push_back(&t);
        }
        distinctOf[size_t(i)] = *it;
    }
    if (m_keyCache.size() > 4 * (count + 1024))
        m_keyCache.clear();
    makeKeys(texts);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString *t : texts)
        keys.push_back(*m_keyCache.constFind(*t));
    std::vector<quint32> byKey(texts.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(
        byKey.begin(), byKey.end(), [&keys](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
    known.clear();
    known.reserve(qsizetype(texts.size()));
    std::vector<quint32> placeOf(texts.size());
    quint32 place = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && keys[byKey[k - 1]].compare(keys[byKey[k]]) != 0)
            ++place;
        placeOf[byKey[k]] = place;
        known.insert(*texts[byKey[k]], place);
    }
    made.resize(n);
    for (size_t i = 0; i < n; ++i)
        made[i] = placeOf[distinctOf[i]];
    return made;
}
