/*
 * Wraps a trigger button and shows a list of actions in a popover when it is clicked. The popover
 * and its list are built on the first opening and reused after that, with the items copied into
 * the list each time. A chosen row comes back as an index, which run() looks up in the items to
 * call the action.
 */
#include "gui/kit/menu_button.h"

#include "gui/kit/menu_list.h"
#include "gui/kit/popover.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

MenuButton::MenuButton(QAbstractButton *trigger, QWidget *parent)
    : QWidget(parent)
    , m_trigger(trigger)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trigger);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(trigger, &QAbstractButton::clicked, this, [this] {
        if (isMenuOpen())
            closeMenu();
        else
            openMenu();
    });
}

void MenuButton::addItem(const QString &label, const QString &icon, std::function<void()> action)
{
    // A menu that is already open keeps its rows; new items appear at the next opening.
    m_items << MenuItem { label, icon, std::move(action) };
}

void MenuButton::setItems(const QList<MenuItem> &items)
{
    m_items = items;
}

bool MenuButton::isMenuOpen() const
{
    return m_popover && m_popover->isOpen();
}

void MenuButton::openMenu()
{
    if (!m_popover) {
        m_popover = new Popover(m_trigger);
        m_popover->setObjectName(QStringLiteral("menu"));
        m_popover->setPlacement(6, Popover::Align::End);
        m_popover->setMinimumPanelWidth(200);
        m_list = new MenuList(m_popover);
        m_popover->contentLayout()->addWidget(m_list);
        connect(m_list, &MenuList::activated, this, &MenuButton::run);
        connect(m_popover, &Popover::closed, this, [this] {
            // Focus returns to the trigger if the list still holds it; if the user has moved on to
            // another widget, it stays there.
            if (m_list->hasFocus())
                m_trigger->setFocus(Qt::OtherFocusReason);
        });
    }
    // Done before opening, so that the size hint of the list already fits the current items.
    m_list->setItems(m_items);
    m_popover->open();
    m_list->setFocus(Qt::OtherFocusReason);
}

void MenuButton::closeMenu()
{
    if (m_popover)
        m_popover->close();
}

void MenuButton::run(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    closeMenu();
    // The action may open a dialog or replace this very widget; run it after the menu is gone.
    if (const auto action = m_items.at(index).action)
        action();
}
