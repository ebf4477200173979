#include "gui/catalogue/stock_table_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/catalogue/stock_collation.h"

#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <numeric>

namespace {

QString authorText(const StockRow &row)
{
    return row.author.value_or(QString());
}

// Descending compares the other way round; the stable sort leaves ties in list order either way.
void sortByPlace(std::vector<int> &rows, const std::vector<quint32> &places, bool descending)
{
    if (descending)
        std::stable_sort(rows.begin(), rows.end(),
            [&places](int a, int b) { return places[size_t(b)] < places[size_t(a)]; });
    else
        std::stable_sort(rows.begin(), rows.end(),
            [&places](int a, int b) { return places[size_t(a)] < places[size_t(b)]; });
}

// The wanted rows in the whole title order, or backwards by runs of equal places, each run in
// list order, as the stable sort leaves ties.
std::vector<int> pickInOrder(
    const StockCollation::TitleOrder &whole, const std::vector<char> &wanted, size_t count, bool descending)
{
    const std::vector<int> &order = whole.order;
    const std::vector<quint32> &places = whole.places;
    std::vector<int> picked;
    picked.reserve(count);
    if (!descending) {
        for (const int i : order) {
            if (wanted[size_t(i)])
                picked.push_back(i);
        }
        return picked;
    }
    for (size_t end = order.size(); end > 0;) {
        size_t start = end - 1;
        while (start > 0 && places[size_t(order[start - 1])] == places[size_t(order[end - 1])])
            --start;
        for (size_t k = start; k < end; ++k) {
            if (wanted[size_t(order[k])])
                picked.push_back(order[k]);
        }
        end = start;
    }
    return picked;
}

// The selection in title order. A few rows are sorted by their places; many are picked out of the
// whole list's title order, kept per layout, in one pass without a comparison, so that a keystroke
// matching half the catalogue costs about what one matching a handful does.
std::vector<int> titleSorted(
    const StockSelection &selection, Qt::SortOrder sortOrder, StockCollation &collation)
{
    const std::shared_ptr<const StockCollation::TitleOrder> whole = collation.titleOrder(selection.snapshot);
    const size_t n = whole->order.size();
    const size_t m = selection.rows.size();
    const bool descending = sortOrder == Qt::DescendingOrder;
    if (m * size_t(std::bit_width(m)) < n) {
        std::vector<int> sorted = selection.rows;
        sortByPlace(sorted, whole->places, descending);
        return sorted;
    }
    if (m == n && !descending)
        return whole->order;
    std::vector<char> wanted(n, m == n ? 1 : 0);
    for (const int i : selection.rows)
        wanted[size_t(i)] = 1;
    return pickInOrder(*whole, wanted, m, descending);
}

} // namespace

StockTableModel::StockTableModel(QObject *parent, std::shared_ptr<StockCollation> collation)
    : QAbstractTableModel(parent)
    , m_collation(collation ? std::move(collation) : std::make_shared<StockCollation>())
{ }

StockTableModel::~StockTableModel() = default;

StockTableModel::Listing StockTableModel::prepare(
    StockSelection rows, int column, Qt::SortOrder order, StockCollation &collation)
{
    Listing listing;
    listing.order = sortedOrder(rows, column, order, collation);
    listing.rows = std::move(rows);
    listing.sortColumn = column;
    listing.sortOrder = order;
    return listing;
}

StockTableModel::Listing StockTableModel::prepare(
    QList<StockRow> rows, int column, Qt::SortOrder order, StockCollation &collation)
{
    return prepare(StockSelection::of(std::move(rows)), column, order, collation);
}

void StockTableModel::setRows(QList<StockRow> rows)
{
    setListing(prepare(std::move(rows), m_sortColumn, m_sortOrder, *m_collation));
}

void StockTableModel::setListing(Listing listing)
{
    // The user may have sorted by another column while the rows were on their way.
    if (listing.sortColumn != m_sortColumn || listing.sortOrder != m_sortOrder
        || listing.order.size() != listing.rows.rows.size()) {
        listing.order = sortedOrder(listing.rows, m_sortColumn, m_sortOrder, *m_collation);
        listing.sortColumn = m_sortColumn;
        listing.sortOrder = m_sortOrder;
    }
    StockSnapshotPtr previous = m_rows.snapshot;
    const bool grown = growInto(listing);
    if (!grown) {
        beginResetModel();
        m_rows = std::move(listing.rows);
        m_order = std::move(listing.order);
    }
    m_hasCategories = std::any_of(m_order.cbegin(), m_order.cend(), [this](int i) {
        const StockRow &r = m_rows.snapshot->at(i);
        return r.category.has_value() && !r.category->isEmpty();
    });
    if (!grown)
        endResetModel();
    // Freeing a whole catalogue's rows keeps the window's thread busy for tens of milliseconds, so a
    // large list nobody else holds any more is let go on a pool thread; the texts in it are shared
    // with the new rows and counted atomically.
    constexpr qsizetype kFreeAsideFrom = 5000;
    if (previous && previous != m_rows.snapshot && previous->size() >= kFreeAsideFrom
        && previous.use_count() == 1)
        QThreadPool::globalInstance()->start([rows = std::move(previous)]() mutable { rows.reset(); });
}

bool StockTableModel::growInto(Listing &listing)
{
    if (!m_rows.partial || listing.rows.partial || m_order.empty())
        return false;
    // The rows on screen must come in the whole list in the order they are shown, with the values
    // they show; the table then takes the rest as rows inserted between them.
    std::vector<int> kept; // positions in the whole list's table order
    kept.reserve(m_order.size());
    const StockSnapshot &whole = *listing.rows.snapshot;
    for (size_t k = 0; k < listing.order.size() && kept.size() < m_order.size(); ++k) {
        if (whole.at(listing.order[k]) == rowAt(int(kept.size())))
            kept.push_back(int(k));
    }
    if (kept.size() != m_order.size())
        return false;
    std::vector<int> shown;
    shown.reserve(listing.order.size());
    for (const int k : kept)
        shown.push_back(listing.order[size_t(k)]);
    m_rows = std::move(listing.rows);
    m_order = std::move(shown);
    // Each run of new rows goes in where it belongs, from the top down, so a run's place is its
    // place in the whole list.
    const std::vector<int> &order = listing.order;
    int at = 0;
    for (size_t g = 0; g <= kept.size(); ++g) {
        const int end = g < kept.size() ? kept[g] : int(order.size());
        if (end > at) {
            beginInsertRows({}, at, end - 1);
            m_order.insert(m_order.begin() + at, order.begin() + at, order.begin() + end);
            endInsertRows();
        }
        at = end + 1;
    }
    return true;
}

int StockTableModel::rowOfVariant(qint64 variantId) const
{
    for (size_t r = 0; r < m_order.size(); ++r) {
        if (m_rows.snapshot->at(m_order[r]).variant_id == variantId)
            return int(r);
    }
    return -1;
}

void StockTableModel::setHighlightedProduct(qint64 productId)
{
    if (productId == m_highlight)
        return;
    m_highlight = productId;
    if (!m_order.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_order.size()) - 1, ColumnCount - 1), { HighlightRole });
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
    if (m_rows.partial) {
        // Answered from the whole list once it is in: its listing is sorted by this on arrival.
        m_sortColumn = column;
        m_sortOrder = order;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> sourceRows;
    sourceRows.reserve(before.size());
    for (const QModelIndex &i : before)
        sourceRows.append(m_order.at(size_t(i.row())));
    m_sortColumn = column;
    m_sortOrder = order;
    m_order = sortedOrder(m_rows, column, order, *m_collation);
    std::vector<int> viewRow(size_t(m_rows.snapshot->size()));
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
    const StockSelection &selection, int column, Qt::SortOrder order, StockCollation &collation)
{
    if (column == Title)
        return titleSorted(selection, order, collation);
    std::vector<int> sorted = selection.rows;
    const StockSnapshot &rows = *selection.snapshot;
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
    case Author: {
        // The places come in selection order; the sort compares snapshot indices.
        const std::vector<quint32> p = collation.places(selection, StockCollation::Text::Author);
        std::vector<quint32> byIndex(size_t(rows.size()));
        for (size_t k = 0; k < selection.rows.size(); ++k)
            byIndex[size_t(selection.rows[k])] = p[k];
        run([&byIndex](int a, int b) { return byIndex[size_t(a)] < byIndex[size_t(b)]; });
        break;
    }
    default:
        break;
    }
    return sorted;
}

int StockTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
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
