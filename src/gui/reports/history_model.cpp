/*
 * Presents a list of stock movements as a read-only table, replaced as a whole by setRows.
 * cellText makes the wording of each cell, and both the view's data and sheetValue draw on it, so
 * the table and a sheet agree except for the change column, which sheetValue gives as a number.
 */
#include "gui/reports/history_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/kit/style/theme.h"

HistoryModel::HistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void HistoryModel::setRows(const QList<MovementRow> &rows)
{
    // The rows are swapped between the reset calls, so views drop their old indexes before they
    // read the new list.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString HistoryModel::headerText(int column)
{
    switch (column) {
    case Date:
        return texts::common::date();
    case Kind:
        return texts::history::kind();
    case Product:
        return texts::history::product();
    case Change:
        return texts::history::change();
    case Note:
        return texts::common::note();
    case User:
        return texts::common::user();
    default:
        return {};
    }
}

QString HistoryModel::cellText(const MovementRow &row, int column)
{
    switch (column) {
    case Date:
        return row.created_at;
    case Kind: {
        QString text = texts::history::kinds::label(row.kind);
        // Only a movement with a reason gets the second part after the dot.
        if (row.reason)
            text += QStringLiteral(" · ") + texts::writeoff::reasons::label(*row.reason);
        return text;
    }
    case Product:
        return productLabel(row);
    case Change:
        // An increase gets an explicit plus; zero and decreases are left as formatQty writes them.
        return row.delta > 0 ? QLatin1Char('+') + formatQty(row.delta) : formatQty(row.delta);
    case Note: {
        // A sale's and a return's rows name their receipt first.
        QStringList parts;
        if (row.receipt_no)
            parts.append(texts::payments::receiptNo(*row.receipt_no));
        if (row.note)
            parts.append(*row.note);
        // Joining only the parts that exist leaves no stray dot when one is absent, and an empty
        // cell when both are.
        return parts.join(QStringLiteral(" · "));
    }
    case User:
        return row.user_name.value_or(QString());
    default:
        return {};
    }
}

QVariant HistoryModel::sheetValue(const MovementRow &row, int column)
{
    // The raw number lets a sheet calculate with the column, which text like "+3" would hinder.
    if (column == Change)
        return row.delta;
    return cellText(row, column);
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MovementRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column());
    case Qt::ForegroundRole:
        if (index.column() == Date || index.column() == User)
            return Theme::color(Token::Muted);
        // Decreases stand out in the danger colour; an empty result for the other cells leaves the
        // view's default colour.
        if (index.column() == Change && row.delta < 0)
            return Theme::color(Token::Danger);
        return {};
    case IdRole:
        // Answers for every column, so the movement's id can be had from whichever cell is at
        // hand.
        return row.id;
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Number columns carry their heads at the same edge as their figures.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section == Change ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    // Vertical heads and the remaining roles keep Qt's defaults, which number the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}
