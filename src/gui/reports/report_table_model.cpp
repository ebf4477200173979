/*
 * Serves ready-made cells to a view: setLines() swaps all lines in one reset, and data() returns
 * their texts and the danger colour. The headers alone set the column count, so a line may be
 * shorter than the table and its missing cells come back empty.
 */
#include "gui/reports/report_table_model.h"

#include "gui/kit/style/theme.h"

ReportTableModel::ReportTableModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(headers)
{ }

void ReportTableModel::setLines(const QList<Line> &lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

// Accepts positions outside the table, negative ones too, and returns an empty text for them.
QString ReportTableModel::text(int row, int column) const
{
    if (row < 0 || row >= m_lines.size() || column < 0 || column >= m_lines.at(row).size())
        return {};
    return m_lines.at(row).at(column).text;
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children; a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size() || index.column() >= m_lines.at(index.row()).size())
        return {};
    const Cell &cell = m_lines.at(index.row()).at(index.column());
    if (role == Qt::DisplayRole)
        return cell.text;
    if (role == Qt::ForegroundRole && cell.danger)
        return Theme::color(Token::Danger);
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Number columns carry their heads at the same edge as their figures.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // value() gives an empty string for a section beyond the headers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
