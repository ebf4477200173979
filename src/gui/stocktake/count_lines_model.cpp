/*
 * Holds the lines of a count for the table and answers for their text, sort value and tone.
 * setLines replaces everything at once, while applyLine changes or appends a single row, and
 * m_rows lets it find that row without a search. Lines are never removed singly or moved, so a row
 * number in m_rows stays right until the next setLines. Sorting is left to a proxy, which reads
 * SortRole.
 */
#include "gui/stocktake/count_lines_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"

CountLinesModel::CountLinesModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void CountLinesModel::setBlind(bool blind)
{
    // A full reset, because the switch changes what data gives for two columns in every row.
    beginResetModel();
    m_blind = blind;
    endResetModel();
}

void CountLinesModel::setLines(const QList<CountLine> &lines)
{
    beginResetModel();
    m_lines = lines;
    m_rows.clear();
    m_rows.reserve(m_lines.size());
    for (int i = 0; i < m_lines.size(); ++i)
        m_rows.insert(m_lines.at(i).variant_id, i);
    endResetModel();
}

int CountLinesModel::applyLine(const CountLine &line)
{
    const int row = rowOfVariant(line.variant_id);
    if (row >= 0) {
        m_lines[row] = line;
        // Only the figures change: a table sorted by product or barcode keeps its order untouched.
        Q_EMIT dataChanged(index(row, Expected), index(row, Difference));
        return row;
    }
    const int added = int(m_lines.size());
    // The new row's number is the old size: with 5 lines the sixth goes in as row 5. List and hash
    // are both filled before endInsertRows tells the views, so whoever reacts to it finds the row
    // complete.
    beginInsertRows({}, added, added);
    m_lines.append(line);
    m_rows.insert(line.variant_id, added);
    endInsertRows();
    return added;
}

QString CountLinesModel::headerText(int column)
{
    switch (column) {
    case Product:
        return texts::stocktake::product();
    case Barcode:
        return texts::stocktake::barcode();
    case Expected:
        return texts::stocktake::expected();
    case Counted:
        return texts::stocktake::counted();
    case Difference:
        return texts::stocktake::difference();
    default:
        return {};
    }
}

int CountLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int CountLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CountLinesModel::display(const CountLine &line, int column) const
{
    switch (column) {
    case Product:
        return productLabel(line.title, line.variant_name, line.variant_count);
    case Barcode:
        return line.barcode.value_or(QString());
    case Expected:
        return formatQty(line.expected);
    case Counted:
        return formatQty(line.counted);
    case Difference: {
        const double d = line.difference();
        // A surplus gets its plus sign here; zero and a shortfall are shown as formatQty gives
        // them.
        return d > 0 ? QStringLiteral("+") + formatQty(d) : formatQty(d);
    }
    default:
        return {};
    }
}

QVariant CountLinesModel::sortValue(const CountLine &line, int column) const
{
    switch (column) {
    case Expected:
        // Given as a number, so that 9 sorts before 10; as texts "10" would come first.
        return line.expected;
    case Counted:
        return line.counted;
    case Difference:
        return line.difference();
    default:
        return display(line, column).toString().toCaseFolded();
    }
}

QVariant CountLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const CountLine &line = m_lines.at(index.row());
    const int column = index.column();
    // Answered before the blind check, since the delegate needs the variant in every column to
    // tint a row.
    if (role == VariantRole)
        return line.variant_id;
    // What a blind count must not tell, not even to a sort.
    if (m_blind && (column == Expected || column == Difference))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return display(line, column);
    case Qt::EditRole:
        return formatQty(line.counted);
    case SortRole:
        return sortValue(line, column);
    case ToneRole: {
        const double d = m_blind ? 0.0 : line.difference();
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    default:
        return {};
    }
}

bool CountLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != Counted)
        return false;
    // False on purpose: nothing was stored yet, and the old figure stays until applyLine brings
    // the new one.
    Q_EMIT qtyTyped(m_lines.at(index.row()).variant_id, value.toString());
    return false;
}

Qt::ItemFlags CountLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.column() == Counted)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CountLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Number columns carry their heads at the same edge as their figures.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section >= Expected ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    return headerText(section);
}
