#include "gui/catalogue/stock_table_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"

#include <QCollator>
#include <QLocale>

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

QtyMark::Level StockTableModel::levelFor(double qty, double minStock)
{
    if (qty >= minStock)
        return QtyMark::Level::Normal;
    return qty <= 0 ? QtyMark::Level::Out : QtyMark::Level::Low;
}

void StockTableModel::setRows(QList<StockRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_titleKeys.reset();
    m_authorKeys.reset();
    m_hasCategories = std::any_of(m_rows.cbegin(), m_rows.cend(),
        [](const StockRow &r) { return r.category.has_value() && !r.category->isEmpty(); });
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

const std::vector<QCollatorSortKey> &StockTableModel::keys(int column) const
{
    auto &slot = column == Title ? m_titleKeys : m_authorKeys;
    if (!slot) {
        std::vector<QCollatorSortKey> made;
        made.reserve(size_t(m_rows.size()));
        const QCollator &collator = russianCollator();
        for (const StockRow &r : m_rows)
            made.push_back(collator.sortKey(column == Title ? r.title : authorText(r)));
        slot = std::move(made);
    }
    return *slot;
}

int StockTableModel::compare(int a, int b, int column) const
{
    const StockRow &ra = m_rows.at(a);
    const StockRow &rb = m_rows.at(b);
    switch (column) {
    case Price:
        return ra.sale_price < rb.sale_price ? -1 : ra.sale_price > rb.sale_price ? 1 : 0;
    case Qty:
        return ra.qty < rb.qty ? -1 : ra.qty > rb.qty ? 1 : 0;
    case Title:
    case Author: {
        const auto &k = keys(column);
        return k.at(size_t(a)).compare(k.at(size_t(b)));
    }
    default:
        return 0;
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
    const StockRow &r = m_rows.at(index.row());
    const int column = index.column();
    const QString unit = texts::units::label(r.unit);
    const QtyMark::Level level = levelFor(r.qty, r.min_stock);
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
        switch (section) {
        case Title:
            return texts::product::title();
        case Author:
            return texts::product::author();
        case Price:
            return texts::common::price();
        case Qty:
            return texts::product::stock();
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == Price || section == Qty ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}
