/*
 * Keeps the cart's lines as list rows whose texts are made ahead, so data() only hands out stored
 * strings. setLines() compares the new list with the rows by position, rebuilds the rows that
 * differ and then grows or shrinks the end; removeLine() takes one row out of the middle. Each
 * rebuilt row goes through shown(), which keeps the line and its texts in step.
 */
#include "gui/pos/cart_lines_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/pos/line_discount_button.h"

#include <QLocale>

CartLinesModel::CartLinesModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int CartLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant CartLinesModel::data(const QModelIndex &index, int role) const
{
    // An index past the last row or from another model also gets the empty value, so at() stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Shown &line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line.label;
    case DetailRole:
        return line.detail;
    case SumRole:
        return line.sum;
    case GrossRole:
        return line.gross;
    case QtyRole:
        return line.line.qty;
    case DiscountRole:
        return line.discount;
    case DiscountTipRole:
        return line.discountTip;
    default:
        return {};
    }
}

void CartLinesModel::setLines(const QList<CartLine> &lines)
{
    const int common = int(std::min(lines.size(), m_lines.size()));
    for (int i = 0; i < common; ++i) {
        if (m_lines.at(i).line == lines.at(i))
            continue;
        m_lines[i] = shown(lines.at(i));
        Q_EMIT dataChanged(index(i), index(i));
    }
    if (lines.size() > m_lines.size()) {
        // Both ends are inclusive: growing from 3 rows to 5 announces rows 3 to 4.
        beginInsertRows({}, common, int(lines.size()) - 1);
        for (qsizetype i = common; i < lines.size(); ++i)
            m_lines.append(shown(lines.at(i)));
        endInsertRows();
    } else if (lines.size() < m_lines.size()) {
        beginRemoveRows({}, common, int(m_lines.size()) - 1);
        m_lines.resize(common);
        endRemoveRows();
    }
}

void CartLinesModel::removeLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // Going through setLines() instead would shift by position: dropping A from A, B, C would
    // rewrite rows 0 and 1 and remove row 2.
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
}

CartLinesModel::Shown CartLinesModel::shown(const CartLine &line)
{
    // Counted once, since the trigger's text and the tooltip both need it.
    const Kopecks discount = lineDiscount(line);
    return { line, labelOf(line), detailOf(line), sumOf(line), grossOf(line),
        LineDiscountButton::triggerTextOf(line.disc, line.mode, discount),
        LineDiscountButton::tooltipTextOf(discount) };
}

QString CartLinesModel::labelOf(const CartLine &line)
{
    return productLabel(line.row);
}

QString CartLinesModel::detailOf(const CartLine &line)
{
    // The stock as read when the line was added; the snapshot is never refreshed.
    return formatMoney(line.row.sale_price) + QStringLiteral(" · ")
        + QLocale(QLocale::Russian).toLower(texts::product::stock()) + u' ' + formatQty(line.row.qty);
}

QString CartLinesModel::sumOf(const CartLine &line)
{
    return formatMoney(lineSum(line));
}

QString CartLinesModel::grossOf(const CartLine &line)
{
    return lineDiscount(line) > 0 ? formatMoney(lineGross(line)) : QString();
}
