#pragma once

#include "gui/kit/popups/popover_trigger.h"

#include <QList>
#include <QPointer>

class PopupList;
class QAction;

// A trigger that opens a drop-down menu below it, lined up with its end edge. The menu lists the
// widget's actions (QWidget::addAction) as icon and label in 36 px rows: the icon is the kit line icon
// named by the action's data ("camera"), a disabled action is shown but cannot be chosen, a separator
// draws a line, a checkable action carries the check mark. The menu does not block the window; arrow
// keys move (round from the last entry to the first), Enter chooses, Escape closes. Choosing closes the
// menu, then triggers the action.
class MenuButton : public PopoverTrigger {
    Q_OBJECT
public:
    explicit MenuButton(QAbstractButton *trigger, QWidget *parent = nullptr);

    bool isMenuOpen() const { return isPopoverOpen(); }
    void openMenu() { setPopoverOpen(true); }
    void closeMenu() { setPopoverOpen(false); }
    Popover *menu() const { return popover(); }
    // The list shown in the menu, for tests.
    PopupList *list() const { return m_list; }

Q_SIGNALS:
    // After the chosen action's own triggered().
    void triggered(QAction *action);

protected:
    void actionEvent(QActionEvent *event) override;
    void aboutToOpen() override;

private:
    void refill();
    void choose(int row);

    PopupList *m_list;
    // The actions behind the rows, in row order.
    QList<QPointer<QAction>> m_shown;
};
