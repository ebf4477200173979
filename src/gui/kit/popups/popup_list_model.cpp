/*
 * Holds the popup's rows as a flat list and answers the delegate and the list by role. setItems()
 * swaps all rows inside a model reset, whose modelReset signal also makes PopupList announce a new
 * size hint.
 */
#include "gui/kit/popups/popup_list_model.h"

PopupListModel::PopupListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void PopupListModel::setItems(const QList<PopupItem> &items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

int PopupListModel::rowCount(const QModelIndex &parent) const
{
    // Rows hang from the root alone; a valid parent is itself a row and has none.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PopupListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const PopupItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.text;
    case Qt::AccessibleTextRole: {
        // Everything the row shows, so that a screen reader reads the author and the price as well.
        QString text = item.text;
        if (!item.secondaryText.isEmpty())
            text += QLatin1Char(' ') + item.secondaryText;
        if (!item.detailText.isEmpty())
            text += QStringLiteral(", ") + item.detailText;
        return text;
    }
    case Qt::CheckStateRole:
        // No value, as opposed to Unchecked, marks a command: the delegate leaves no room for a
        // mark and type-ahead passes the row by.
        if (!item.checkable)
            return {};
        return item.checked ? Qt::Checked : Qt::Unchecked;
    case SecondaryTextRole:
        return item.secondaryText;
    case DetailTextRole:
        return item.detailText;
    case IconNameRole:
        return item.iconName;
    case ToneRole:
        return int(item.tone);
    case SeparatorAboveRole:
        return item.separatorAbove;
    default:
        return {};
    }
}

Qt::ItemFlags PopupListModel::flags(const QModelIndex &index) const
{
    // The root holds the rows: it must not say it has none.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    // The absent ItemIsEnabled is what makes PopupList skip the row and refuse to choose it.
    if (!m_items.at(index.row()).enabled)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
