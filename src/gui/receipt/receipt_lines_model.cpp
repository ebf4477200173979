/*
 * Holds a delivery's lines together with two things derived from them: the row of each variant and
 * the running total. Quantity and price stay as typed text and are parsed when an amount is
 * computed or the lines are posted. Edits and additions end in updateAmount, which corrects the
 * total by the line's difference instead of summing all lines again; removeLine and clear adjust
 * it themselves. Whatever moves lines must also mend the variant lookup, or a repeated scan would
 * raise the wrong line.
 */
#include "gui/receipt/receipt_lines_model.h"

#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"
#include "core/base/quantity_limit.h"
#include "core/base/texts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Beyond 2^53 kopecks a double stops holding whole kopecks; no delivery comes near it, so a line
// that does is a typing slip and counts as nothing rather than as an overflowed sum.
constexpr double kMaxAmount = 9007199254740992.0;

} // namespace

ReceiptLinesModel::ReceiptLinesModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

int ReceiptLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ReceiptLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReceiptLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const ReceiptDraftLine &line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // Both roles give the raw text, so the delegate can compare it with the editor's own text and
    // leave the cursor alone when they match.
    case Qt::EditRole:
        switch (index.column()) {
        case TitleColumn:
            return productLabel(line.row);
        case QtyColumn:
            return line.qty;
        case PriceColumn:
            return line.price;
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return index.column() == TitleColumn ? QVariant(productLabel(line.row)) : QVariant();
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case QtyColumn:
            return texts::common::qty() + QStringLiteral(": ") + line.qty;
        case PriceColumn:
            return texts::product::purchasePrice() + QStringLiteral(": ") + line.price;
        case RemoveColumn:
            return texts::common::delete_();
        default:
            return productLabel(line.row);
        }
    case Qt::TextAlignmentRole:
        return index.column() == QtyColumn || index.column() == PriceColumn
            ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
            : QVariant();
    default:
        return {};
    }
}

QVariant ReceiptLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case TitleColumn:
            return texts::product::title();
        case QtyColumn:
            return texts::common::qty();
        case PriceColumn:
            return texts::product::purchasePrice();
        default:
            return QString();
        }
    }
    if (role == Qt::TextAlignmentRole)
        return section == QtyColumn || section == PriceColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ReceiptLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() == QtyColumn || index.column() == PriceColumn)
        f |= Qt::ItemIsEditable | Qt::ItemIsSelectable;
    return f;
}

bool ReceiptLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_lines.size())
        return false;
    ReceiptDraftLine &line = m_lines[index.row()];
    const QString text = value.toString();
    if (index.column() == QtyColumn) {
        // The delegate commits again when a box is left, so unchanged text is accepted without
        // signals or a new amount.
        if (line.qty == text)
            return true;
        line.qty = text;
    } else if (index.column() == PriceColumn) {
        if (line.price == text)
            return true;
        line.price = text;
    } else {
        return false;
    }
    // Sent before the amount is updated: a listener that reads total() here still gets the old
    // sum, and totalChanged brings the new one.
    Q_EMIT dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    updateAmount(index.row());
    return true;
}

// The variant id decides whether a line is new. For a known one only the quantity changes, and the
// price in the passed row is ignored.
int ReceiptLinesModel::addRow(const StockRow &row)
{
    const auto known = m_lineOfVariant.constFind(row.variant_id);
    if (known != m_lineOfVariant.cend()) {
        const int line = *known;
        m_lines[line].qty = oneMore(m_lines.at(line).qty);
        const QModelIndex cell = index(line, QtyColumn);
        Q_EMIT dataChanged(cell, cell, { Qt::DisplayRole, Qt::EditRole });
        updateAmount(line);
        return line;
    }
    const int line = int(m_lines.size());
    beginInsertRows({}, line, line);
    // The amount starts at 0 so that updateAmount adds the whole line: at a price of 1250 kopecks
    // the total grows by 1250 - 0.
    m_lines.append({ row, QStringLiteral("1"), moneyInputText(row.purchase_price), 0 });
    m_lineOfVariant.insert(row.variant_id, line);
    endInsertRows();
    updateAmount(line);
    return line;
}

void ReceiptLinesModel::removeLine(int line)
{
    if (line < 0 || line >= m_lines.size())
        return;
    beginRemoveRows({}, line, line);
    // The amount and the variant id are read from the line, so both steps must precede removeAt.
    m_total -= m_lines.at(line).amount;
    m_lineOfVariant.remove(m_lines.at(line).row.variant_id);
    m_lines.removeAt(line);
    // Later lines have moved up by one. After removing row 0 of A, B, C, the lookup must say B is
    // 0 and C is 1.
    reindexFrom(line);
    endRemoveRows();
    Q_EMIT totalChanged(m_total);
}

void ReceiptLinesModel::clear()
{
    beginResetModel();
    m_lines.clear();
    m_lineOfVariant.clear();
    m_total = 0;
    endResetModel();
    Q_EMIT totalChanged(m_total);
}

QList<ReceiptLine> ReceiptLinesModel::postingLines() const
{
    QList<ReceiptLine> out;
    for (const ReceiptDraftLine &line : m_lines) {
        // A quantity that cannot be read becomes 0 and the line is left out of the posting.
        const double qty = parseQty(line.qty).value_or(0);
        // NaN compares false and stays out with the zero and negative ones.
        if (!(qty > 0) || !std::isfinite(qty))
            continue;
        out.append({ line.row.variant_id, qty, parseMoney(line.price).value_or(0) });
    }
    return out;
}

qint64 ReceiptLinesModel::lineAmount(const QString &qty, const QString &price)
{
    const double qtyValue = parseQty(qty).value_or(0);
    const qint64 unitPrice = parseMoney(price).value_or(0);
    // The product is tried in floating point first, so that grossKopecks is reached only with a
    // result in range: 2 × 1250 = 2500 passes, while infinity, NaN or 2^53 and beyond gives 0.
    const double product = qtyValue * double(unitPrice);
    if (!std::isfinite(product) || std::fabs(product) >= kMaxAmount)
        return 0;
    return grossKopecks(qtyValue, unitPrice);
}

bool ReceiptLinesModel::lineCounted(const QString &qty, const QString &price)
{
    if (quantityLimit::exceeded(qty))
        return false;
    // Unreadable text multiplies as 0 and therefore still counts; only an excessive quantity or
    // product makes a line uncounted.
    const double product = parseQty(qty).value_or(0) * double(parseMoney(price).value_or(0));
    return std::isfinite(product) && std::fabs(product) < kMaxAmount;
}

bool ReceiptLinesModel::totalCounted() const
{
    // True for an empty delivery, whose total of 0 is exact.
    return std::all_of(m_lines.cbegin(), m_lines.cend(),
        [](const ReceiptDraftLine &line) { return lineCounted(line.qty, line.price); });
}

bool ReceiptLinesModel::qtyTooLarge() const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
        [](const ReceiptDraftLine &line) { return quantityLimit::exceeded(line.qty); });
}

QString ReceiptLinesModel::oneMore(const QString &qty)
{
    // Empty or unreadable text counts as 0, so one more makes it "1".
    const double next = parseQty(qty).value_or(0) + 1;
    if (!std::isfinite(next))
        return QStringLiteral("1");
    // Sums of decimals pick up binary noise (0.1 + 1); fifteen significant digits drop it.
    QString text = QString::number(next, 'g', 15);
    // The 'g' format turns to an exponent at this size: 999999999999999 plus one comes out as
    // "1e+15" and is rewritten as "1000000000000000".
    if (text.contains(u'e'))
        text = QLocale::c().toString(next, 'f', QLocale::FloatingPointShortest);
    return text;
}

// Swaps the line's old share of the total for the new one: a line going from 2500 to 3750 adds
// 1250. It depends on amount being exactly what was last added. The signal goes out even when the
// sum stays the same.
void ReceiptLinesModel::updateAmount(int line)
{
    ReceiptDraftLine &l = m_lines[line];
    const qint64 amount = lineAmount(l.qty, l.price);
    m_total += amount - l.amount;
    l.amount = amount;
    Q_EMIT totalChanged(m_total);
}

void ReceiptLinesModel::reindexFrom(int line)
{
    for (int i = line; i < m_lines.size(); ++i)
        m_lineOfVariant[m_lines.at(i).row.variant_id] = i;
}
