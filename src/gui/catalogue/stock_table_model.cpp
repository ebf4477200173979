#include "gui/catalogue/stock_table_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

QCollator &russianCollator()
{
    static QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    return collator;
}

QString authorText(const StockRow &row)
{
    return row.author.value_or(QString());
}

} // namespace

StockTableModel::StockTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void StockTableModel::setRows(QList<StockRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_hasCategories = std::any_of(m_rows.cbegin(), m_rows.cend(),
        [](const StockRow &r) { return r.category.has_value() && !r.category->isEmpty(); });
    order();
    endResetModel();
}

void StockTableModel::setHighlightedProduct(qint64 productId)
{
    if (productId == m_highlight)
        return;
    m_highlight = productId;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1), { HighlightRole });
}

void StockTableModel::toggleSort(int column)
{
    if (column == m_sortColumn)
        sort(column, m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sort(column, Qt::AscendingOrder);
}

void StockTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> sourceRows;
    sourceRows.reserve(before.size());
    for (const QModelIndex &i : before)
        sourceRows.append(m_order.at(size_t(i.row())));
    m_sortColumn = column;
    m_sortOrder = order;
    this->order();
    std::vector<int> viewRow(m_order.size());
    for (size_t r = 0; r < m_order.size(); ++r)
        viewRow[size_t(m_order[r])] = int(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after.append(index(viewRow[size_t(sourceRows.at(k))], before.at(k).column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

std::vector<quint32> StockTableModel::places(int column)
{
    auto textOf = [column](const StockRow &r) -> const QString & {
        static const QString none;
        return column == Title ? r.title : (r.author ? *r.author : none);
    };
    QHash<QString, quint32> &known = m_places[column == Title ? 0 : 1];
    const size_t n = size_t(m_rows.size());
    std::vector<quint32> made;
    made.reserve(n);
    for (const StockRow &r : std::as_const(m_rows)) {
        const auto it = known.constFind(textOf(r));
        if (it == known.cend())
            break;
        made.push_back(*it);
    }
    if (made.size() == n)
        return made;

    // A text without a place: the places are worked out afresh for the texts of these rows, from
    // collation keys made once per distinct text and kept.
    if (m_keyCache.size() > 4 * (m_rows.size() + 1024))
        m_keyCache.clear();
    const QCollator &collator = russianCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (const StockRow &r : std::as_const(m_rows)) {
        auto it = m_keyCache.constFind(textOf(r));
        if (it == m_keyCache.cend())
            it = m_keyCache.insert(textOf(r), collator.sortKey(textOf(r)));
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
        known.insert(textOf(m_rows.at(byKey[i])), place);
    }
    return made;
}

void StockTableModel::order()
{
    m_order.resize(size_t(m_rows.size()));
    std::iota(m_order.begin(), m_order.end(), 0);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Descending compares the other way round; the stable sort leaves ties in load order either way.
    auto run = [&](auto less) {
        if (descending)
            std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(m_order.begin(), m_order.end(), less);
    };
    switch (m_sortColumn) {
    case Price:
        run([this](int a, int b) { return m_rows.at(a).sale_price < m_rows.at(b).sale_price; });
        break;
    case Qty:
        run([this](int a, int b) { return m_rows.at(a).qty < m_rows.at(b).qty; });
        break;
    case Title:
    case Author: {
        const std::vector<quint32> p = places(m_sortColumn);
        run([&p](int a, int b) { return p[size_t(a)] < p[size_t(b)]; });
        break;
    }
    default:
        break;
    }
}

int StockTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StockTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StockRow &r = rowAt(index.row());
    const int column = index.column();
    const QString unit = texts::units::label(r.unit);
    const QtyMark::Level level = QtyMark::levelFor(r.qty, r.min_stock);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Title:
            return productLabel(r);
        case Author:
            return r.author && !r.author->isEmpty() ? *r.author : texts::common::none();
        case Price:
            return formatMoney(r.sale_price);
        case Qty:
            return formatQty(r.qty) + QLatin1Char(' ') + unit;
        }
        break;
    case Qt::AccessibleTextRole:
        if (column == Qty && level != QtyMark::Level::Normal)
            return formatQty(r.qty) + QLatin1Char(' ') + unit + QStringLiteral(" · ") + texts::stock::low();
        if (column == Title && r.category)
            return productLabel(r) + QStringLiteral(", ") + *r.category;
        return data(index, Qt::DisplayRole);
    case Qt::TextAlignmentRole:
        return int((column == Price || column == Qty ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case RawValueRole:
        switch (column) {
        case Title:
            return r.title;
        case Author:
            return authorText(r);
        case Price:
            return r.sale_price;
        case Qty:
            return r.qty;
        }
        break;
    case ProductIdRole:
        return r.product_id;
    case VariantIdRole:
        return r.variant_id;
    case CategoryRole:
        return r.category ? QVariant(*r.category) : QVariant();
    case LevelRole:
        return int(level);
    case LowHintRole:
        return level == QtyMark::Level::Normal ? QString()
                                               : texts::stock::lowHint(formatQty(r.min_stock), unit);
    case HighlightRole:
        return m_highlight != 0 && r.product_id == m_highlight;
    case MutedRole:
        return column == Author && (!r.author || r.author->isEmpty());
    default:
        break;
    }
    return {};
}

QVariant StockTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        QString text;
        switch (section) {
        case Title:
            text = texts::product::title();
            break;
        case Author:
            text = texts::product::author();
            break;
        case Price:
            text = texts::common::price();
            break;
        case Qty:
            text = texts::product::stock();
            break;
        }
        if (section == m_sortColumn)
            text += m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
        return text;
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == Price || section == Qty ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}
