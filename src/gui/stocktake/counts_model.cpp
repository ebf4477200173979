/*
 * Holds a snapshot of counts and turns it into text for a seven-column table. setRows replaces the
 * whole list inside a model reset; after that a view asks for the size, the headings and the
 * cells, and each cell is built on demand from the stored struct. Nothing here sorts or filters,
 * so model row i is element i of rows().
 */
#include "gui/stocktake/counts_model.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"

CountsModel::CountsModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void CountsModel::setRows(const QList<CountHeader> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString CountsModel::scopeText(const CountHeader &count)
{
    // Scanned leaves the switch for the final return, which also gives a value outside the
    // enumerators a text. A category count without a stored name falls back to the general
    // category word.
    switch (count.scope) {
    case CountScope::Shop:
        return texts::stocktake::scopeShop();
    case CountScope::Category:
        return count.category_name.value_or(texts::stocktake::scopeCategory());
    case CountScope::Scanned:
        break;
    }
    return texts::stocktake::scopeScanned();
}

QString CountsModel::statusText(CountStatus status)
{
    switch (status) {
    case CountStatus::Posted:
        return texts::stocktake::statusPosted();
    case CountStatus::Cancelled:
        return texts::stocktake::statusCancelled();
    case CountStatus::Open:
        break;
    }
    return texts::stocktake::statusOpen();
}

int CountsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CountsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CountsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // at() needs a row inside the list, so an index must not outlive the reset that replaced its
    // rows.
    const CountHeader &c = m_rows.at(index.row());
    switch (index.column()) {
    case Number:
        return QString::number(c.id);
    case Started:
        return formatStoredMoment(c.started_at);
    case Scope:
        return scopeText(c);
    case Status:
        return statusText(c.status);
    case Lines:
        return QString::number(c.lines);
    case StartedBy:
        return c.started_by.value_or(QStringLiteral("—"));
    case Closed:
        return c.closed_at ? formatStoredMoment(*c.closed_at) : QStringLiteral("—");
    default:
        return {};
    }
}

QVariant CountsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Number:
        return QStringLiteral("№");
    case Started:
        return texts::stocktake::started();
    case Scope:
        return texts::stocktake::scope();
    case Status:
        return texts::stocktake::status();
    case Lines:
        return texts::stocktake::lines();
    case StartedBy:
        return texts::stocktake::startedBy();
    case Closed:
        return texts::stocktake::closed();
    default:
        return {};
    }
}
