/*
 * Turns shift rows into table cells and into workbook cells for the same columns. Whether a column
 * holds money decides the route: money columns get their amount from one shared function, and the
 * others are handled case by case as text. The static text and sheet functions need no model
 * instance, so an export can use them on the same rows the view shows. The amounts are whole
 * hundredths until the last step, which makes them display text or a fraction of roubles.
 */
#include "gui/reports/shifts_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/pos/shift_desk.h"

namespace {

// The amount a money column holds; none where the shift has none yet (the close's columns of an
// open shift).
std::optional<qint64> amountOf(const ShiftRow &row, int column)
{
    const ShiftFigures &f = row.figures;
    switch (column) {
    case ShiftsModel::Sales:
        return f.sales_total;
    case ShiftsModel::Cash:
        return f.sales_cash;
    case ShiftsModel::Card:
        return f.sales_card;
    case ShiftsModel::Returns:
        return f.returnsTotal();
    case ShiftsModel::CashIn:
        return f.cash_in;
    case ShiftsModel::CashOut:
        return f.cash_out;
    case ShiftsModel::Expected:
        // The expected cash stored with the shift wins. Without it the amount is worked out from
        // the figures, so this column is filled for an open shift too.
        return row.expected_cash.value_or(f.expectedCash());
    case ShiftsModel::Counted:
        return row.counted_cash;
    case ShiftsModel::Difference:
        return row.difference();
    default:
        return std::nullopt;
    }
}

// A range test over the enum, from Difference (4) to CashOut (13), leaving out Receipts (7), which
// is a count. It relies on the order of the enum: a column put between these ends counts as money
// and needs a case in amountOf, or its cells stay blank.
bool isMoney(int column)
{
    return column >= ShiftsModel::Difference && column <= ShiftsModel::CashOut
        && column != ShiftsModel::Receipts;
}

} // namespace

ShiftsModel::ShiftsModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ShiftsModel::setRows(const QList<ShiftRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString ShiftsModel::headerText(int column)
{
    switch (column) {
    case Number:
        return QStringLiteral("№");
    case Till:
        return texts::shift::till();
    case Opened:
        return texts::shift::openedAt();
    case Closed:
        return texts::shift::closedAt();
    case OpenedBy:
        return texts::shift::openedBy();
    case Receipts:
        return texts::shift::salesCount();
    case Sales:
        return texts::shift::sales();
    case Cash:
        return texts::shift::cashColumn();
    case Card:
        return texts::shift::cardColumn();
    case Returns:
        return texts::shift::returns();
    case CashIn:
        return texts::shift::cashInTotal();
    case CashOut:
        return texts::shift::cashOutTotal();
    case Expected:
        return texts::shift::expectedColumn();
    case Counted:
        return texts::shift::countedColumn();
    case Difference:
        return texts::shift::difference();
    default:
        return {};
    }
}

QString ShiftsModel::cellText(const ShiftRow &row, int column)
{
    if (isMoney(column)) {
        const std::optional<qint64> amount = amountOf(row, column);
        // Tests for presence, not value: an amount of 0 is printed, a missing one leaves the cell
        // blank.
        return amount ? formatMoney(*amount) : QString();
    }
    switch (column) {
    case Number:
        return QString::number(row.id);
    case Till:
        return QString::number(row.till);
    case Opened:
        return formatStoredMoment(row.opened_at);
    case Closed:
        return row.closed_at ? formatStoredMoment(*row.closed_at) : texts::shift::stillOpen();
    case OpenedBy:
        return row.opened_by.value_or(QString());
    case Receipts:
        return QString::number(row.figures.sales);
    default:
        return {};
    }
}

QVariant ShiftsModel::sheetValue(const ShiftRow &row, int column)
{
    if (isMoney(column)) {
        const std::optional<qint64> amount = amountOf(row, column);
        // 12345 goes into the sheet as 123.45. A missing amount becomes an empty text rather than
        // 0, so it can't be read as a real zero.
        return amount ? QVariant(double(*amount) / 100.0) : QVariant(QString());
    }
    // These texts come from QString::number, so they parse back exactly and the sheet gets numbers
    // instead of text.
    if (column == Number || column == Till || column == Receipts)
        return cellText(row, column).toLongLong();
    return cellText(row, column);
}

int ShiftsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ShiftsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ShiftsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ShiftRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return cellText(row, index.column());
    // Receipts is named separately because isMoney leaves it out, yet it lines up like the other
    // figures.
    if (role == Qt::TextAlignmentRole && (isMoney(index.column()) || index.column() == Receipts))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ShiftsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return headerText(section);
}
