/*
 * Mirrors the widget's actions into the rows of a popup list. The list is rebuilt from scratch
 * before opening and on an action event, and m_shown is rebuilt with it so that a row number leads
 * back to its action.
 */
#include "gui/kit/inputs/menu_button.h"

#include "gui/kit/popups/popover.h"
#include "gui/kit/popups/popup_list.h"

#include <QAction>
#include <QActionEvent>
#include <QVBoxLayout>

MenuButton::MenuButton(QAbstractButton *trigger, QWidget *parent)
    : PopoverTrigger(trigger, parent)
{
    popover()->setObjectName(QStringLiteral("menu"));
    popover()->setMinimumPanelWidth(200);
    m_list = new PopupList(popover());
    m_list->setCyclicNavigation(true);
    popover()->contentLayout()->addWidget(m_list);
    connect(m_list, &PopupList::activated, this, [this](const QModelIndex &index) { choose(index.row()); });
}

void MenuButton::actionEvent(QActionEvent *event)
{
    PopoverTrigger::actionEvent(event);
    // Added, changed or removed: an open menu shows the change at once.
    const int row = m_list->highlighted();
    refill();
    if (isMenuOpen()) {
        // Keeps the highlight on the same row number, clamped to the new end: with row 4 of five
        // highlighted and one action removed, min(4, 3) gives row 3.
        m_list->setHighlighted(qMin(row, m_list->count() - 1));
        popover()->reposition();
    }
}

void MenuButton::aboutToOpen()
{
    refill();
    m_list->setHighlighted(0);
}

void MenuButton::refill()
{
    QList<PopupItem> items;
    m_shown.clear();
    bool separator = false;
    for (QAction *action : actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            // A separator is only remembered here and drawn above the next visible action. Leading
            // and trailing ones therefore vanish, and several in a row become one line.
            separator = !items.isEmpty();
            continue;
        }
        PopupItem item;
        item.text = action->text();
        item.iconName = action->data().toString();
        item.enabled = action->isEnabled();
        item.checkable = action->isCheckable();
        item.checked = action->isChecked();
        item.separatorAbove = separator;
        separator = false;
        items << item;
        m_shown << action;
    }
    m_list->setItems(items);
}

void MenuButton::choose(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    // Closing the menu may run other code, so the action is held weakly and tested again before it
    // is triggered.
    QPointer<QAction> action = m_shown.at(row);
    closeMenu();
    if (!action || !action->isEnabled())
        return;
    // The action may open a dialog or replace this very widget; it runs after the menu is gone.
    QPointer<MenuButton> self(this);
    action->trigger();
    if (self && action)
        Q_EMIT triggered(action);
}
