#include "gui/catalogue/stock_table_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/catalogue/stock_collation.h"

#include <QThreadPool>

#include <algorithm>
#include <numeric>

namespace {

QString authorText(const StockRow &row)
{
    return row.author.value_or(QString());
}

} // namespace

StockTableModel::StockTableModel(QObject *parent, std::shared_ptr<StockCollation> collation)
    : QAbstractTableModel(parent)
    , m_collation(collation ? std::move(collation) : std::make_shared<StockCollation>())
{ }

StockTableModel::~StockTableModel() = default;

StockTableModel::Listing StockTableModel::prepare(
    QList<StockRow> rows, int column, Qt::SortOrder order, StockCollation &collation)
{
    Listing listing;
    listing.order = sortedOrder(rows, column, order, collation);
    listing.rows = std::move(rows);
    listing.sortColumn = column;
    listing.sortOrder = order;
    return listing;
}

void StockTableModel::setRows(QList<StockRow> rows)
{
    setListing(prepare(std::move(rows), m_sortColumn, m_sortOrder, *m_collation));
}

void StockTableModel::setListing(Listing listing)
{
    beginResetModel();
    QList<StockRow> previous = std::exchange(m_rows, std::move(listing.rows));
    m_hasCategories = std::any_of(m_rows.cbegin(), m_rows.cend(),
        [](const StockRow &r) { return r.category.has_value() && !r.category->isEmpty(); });
    // The user may have sorted by another column while the rows were on their way.
    if (listing.sortColumn == m_sortColumn && listing.sortOrder == m_sortOrder
        && listing.order.size() == size_t(m_rows.size()))
        m_order = std::move(listing.order);
    else
        m_order = sortedOrder(m_rows, m_sortColumn, m_sortOrder, *m_collation);
    endResetModel();
    // Freeing a whole catalogue's rows keeps the window's thread busy for tens of milliseconds, so a
    // large list is let go on a pool thread; the texts in it are shared with the new rows and counted
    // atomically.
    constexpr qsizetype kFreeAsideFrom = 5000;
    if (previous.size() >= kFreeAsideFrom && previous.isDetached())
        QThreadPool::globalInstance()->start([rows = std::move(previous)]() mutable { rows = {}; });
}

int StockTableModel::rowOfVariant(qint64 variantId) const
{
    for (size_t r = 0; r < m_order.size(); ++r) {
        if (m_rows.at(m_order[r]).variant_id == variantId)
            return int(r);
    }
    return -1;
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
    m_order = sortedOrder(m_rows, column, order, *m_collation);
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

std::vector<int> StockTableModel::sortedOrder(
    const QList<StockRow> &rows, int column, Qt::SortOrder order, StockCollation &collation)
{
    std::vector<int> sorted(size_t(rows.size()));
    std::iota(sorted.begin(), sorted.end(), 0);
    const bool descending = order == Qt::DescendingOrder;
    // Descending compares the other way round; the stable sort leaves ties in load order either way.
    auto run = [&](auto less) {
        if (descending)
            std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(sorted.begin(), sorted.end(), less);
    };
    switch (column) {
    case Price:
        run([&rows](int a, int b) { return rows.at(a).sale_price < rows.at(b).sale_price; });
        break;
    case Qty:
        run([&rows](int a, int b) { return rows.at(a).qty < rows.at(b).qty; });
        break;
    case Title:
    case Author: {
        const std::vector<quint32> p = collation.places(
            rows, column == Title ? StockCollation::Text::Title : StockCollation::Text::Author);
        run([&p](int a, int b) { return p[size_t(a)] < p[size_t(b)]; });
        break;
    }
    default:
        break;
    }
    return sorted;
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
