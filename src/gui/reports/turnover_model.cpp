/*
 * Presents stock turnover as a totals line followed by the rows that match a search. The full rows
 * are kept untouched; filtering builds a list of indexes into them and sums the matching rows in
 * the same pass, so the totals and the lines agree. New rows and a new search text both rerun that
 * pass inside a model reset. View row 0 is the totals line, so a product line sits one row lower
 * than its place in the index list.
 */
#include "gui/reports/turnover_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/search_text.h"
#include "core/storage/turnover_query.h"
#include "gui/kit/style/theme.h"

#include <QFont>

TurnoverModel::TurnoverModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void TurnoverModel::setRows(const QList<TurnoverRow> &rows, const QStringList &searchTexts)
{
    beginResetModel();
    m_rows = rows;
    // The search texts are matched to the rows by position. A list of another length would pair
    // them wrongly or run past its end, so it is rebuilt from the rows.
    m_searchTexts = searchTexts.size() == rows.size() ? searchTexts : turnoverSearchTexts(rows);
    refilter();
    endResetModel();
}

void TurnoverModel::setSearch(const QString &text)
{
    // An unchanged text skips the reset, which would cost the view its selection and current cell.
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    refilter();
    endResetModel();
}

// Changes the row count without telling the view, so callers must wrap it in a model reset.
void TurnoverModel::refilter()
{
    m_shown.clear();
    m_totals = {};
    // Each word has to occur somewhere in the row's search text, in any order and also inside a
    // longer word. "pen blue" gives two words and finds "blue pens". An empty search gives no
    // words, so no row is turned away.
    const QStringList words = normalizeSearch(m_search).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString &haystack = m_searchTexts.at(i);
        bool match = true;
        for (const QString &word : words) {
            if (!haystack.contains(word)) {
                match = false;
                break;
            }
        }
        if (!match)
            continue;
        // Holds the position in m_rows, not a copy of the row, so these indexes are valid only
        // until the rows are replaced.
        m_shown.append(i);
        const TurnoverRow &r = m_rows.at(i);
        m_totals.start += r.start;
        m_totals.received += r.received;
        m_totals.imported += r.imported;
        m_totals.sold += r.sold;
        m_totals.returned += r.returned;
        m_totals.written_off += r.written_off;
        m_totals.end += r.end;
    }
}

QList<TurnoverRow> TurnoverModel::shownRows() const
{
    QList<TurnoverRow> result;
    result.reserve(m_shown.size());
    for (int i : m_shown)
        result.append(m_rows.at(i));
    return result;
}

QString TurnoverModel::headerText(int column)
{
    using namespace texts::reports::turnover;
    switch (column) {
    case Product:
        return product();
    case Barcode:
        return texts::product::barcode();
    case Author:
        return texts::product::author();
    case Start:
        return start();
    case Received:
        return received();
    case Imported:
        return imported();
    case Sold:
        return sold();
    case Returned:
        return texts::returns::returnedColumn();
    case WrittenOff:
        return writtenOff();
    case End:
        return end();
    default:
        return {};
    }
}

// Text columns give 0, so callers ask isFigure first where that matters.
double TurnoverModel::figure(const TurnoverRow &row, int column)
{
    switch (column) {
    case Start:
        return row.start;
    case Received:
        return row.received;
    case Imported:
        return row.imported;
    case Sold:
        return row.sold;
    case Returned:
        return row.returned;
    case WrittenOff:
        return row.written_off;
    case End:
        return row.end;
    default:
        return 0;
    }
}

QString TurnoverModel::cellText(const TurnoverRow &row, int column, bool totals)
{
    if (column == Product) {
        if (totals)
            return texts::reports::turnover::total();
        QString label = productLabel(row);
        if (row.archived)
            label += QStringLiteral(" · ") + texts::reports::turnover::archived();
        return label;
    }
    // The totals row is reset to an empty row and only its figures are summed, so its barcode and
    // author cells come out blank.
    if (column == Barcode)
        return row.barcode;
    if (column == Author)
        return row.author;
    return formatQty(figure(row, column));
}

int TurnoverModel::rowCount(const QModelIndex &parent) const
{
    // The extra row is the totals line, which stays even when nothing matches.
    return parent.isValid() ? 0 : int(m_shown.size()) + 1;
}

int TurnoverModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TurnoverModel::data(const QModelIndex &index, int role) const
{
    // The test is > and not >= because of the totals line: with 3 products shown the valid rows
    // are 0 to 3.
    if (!index.isValid() || index.row() > m_shown.size())
        return {};
    const bool totals = index.row() == 0;
    // With m_shown holding 0 and 4, view row 2 reads m_shown.at(1), which is 4, and so shows
    // m_rows.at(4).
    const TurnoverRow &row = totals ? m_totals : m_rows.at(m_shown.at(index.row() - 1));
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column(), totals);
    case Qt::FontRole:
        if (totals) {
            return isFigure(index.column()) ? Theme::numberFont(Theme::textPx, 600)
                                            : Theme::font(Theme::textPx, 600);
        }
        return {};
    case Qt::ForegroundRole:
        // Rounded to what is shown, so that a crumb of -1e-12 does not turn a 0 red.
        if (isFigure(index.column()) && figure(row, index.column()) < -0.0005)
            return Theme::color(Token::Danger);
        // An archived product has its text cells muted; its figures keep the normal colour unless
        // they are negative.
        if (!isFigure(index.column()) && row.archived)
            return Theme::color(Token::Muted);
        return {};
    default:
        return {};
    }
}

QVariant TurnoverModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Number columns carry their heads at the same edge as their figures.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((isFigure(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    // Row heads and the remaining roles are left to Qt's defaults.
    return QAbstractTableModel::headerData(section, orientation, role);
}
