#include "gui/catalogue/stock_collation.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

StockCollation::StockCollation()
    : m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{ }

std::vector<quint32> StockCollation::places(const QList<StockRow> &rows, Text text)
{
    auto textOf = [text](const StockRow &r) -> const QString & {
        static const QString none;
        return text == Text::Title ? r.title : (r.author ? *r.author : none);
    };
    QMutexLocker lock(&m_mutex);
    QHash<QString, quint32> &known = m_places[text == Text::Title ? 0 : 1];
    const size_t n = size_t(rows.size());
    std::vector<quint32> made;
    made.reserve(n);
    // The whole list comes in title order, so a title repeats in the rows just before; its place is
    // taken from there without hashing it again.
    const QString *previous = nullptr;
    for (const StockRow &r : rows) {
        const QString &t = textOf(r);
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

    // A text without a place: the places are worked out afresh for the texts of these rows.
    if (m_keyCache.size() > 4 * (rows.size() + 1024))
        m_keyCache.clear();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (const StockRow &r : rows) {
        auto it = m_keyCache.constFind(textOf(r));
        if (it == m_keyCache.cend())
            it = m_keyCache.insert(textOf(r), m_collator.sortKey(textOf(r)));
        keys.push_back(*it);
    }
    std::vector<quint32> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(
        byKey.begin(), byKey.end(), [&keys](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
    known.clear();
    known.reserve(qsizetype(n));
    made.assign(n, 0);
    quint32 place = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0)
            ++place;
        made[byKey[i]] = place;
        known.insert(textOf(rows.at(byKey[i])), place);
    }
    return made;
}
