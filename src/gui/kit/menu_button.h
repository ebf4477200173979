#pragma once

#include <QWidget>

#include <functional>

class MenuList;
class Popover;
class QAbstractButton;

struct MenuItem {
    QString label;
    QString icon;
    std::function<void()> action;
};

// A trigger that opens a drop-down menu below it, lined up with its end edge. The menu does not block
// the window; arrow keys move, Enter chooses, Escape closes.
class MenuButton : public QWidget {
    Q_OBJECT
public:
    explicit MenuButton(QAbstractButton *trigger, QWidget *parent = nullptr);

    void addItem(const QString &label, const QString &icon, std::function<void()> action);
    void setItems(const QList<MenuItem> &items);
    QAbstractButton *trigger() const { return m_trigger; }
    bool isMenuOpen() const;
    void openMenu();
    void closeMenu();
    Popover *menu() const { return m_popover; }

private:
    void run(int index);

    QAbstractButton *m_trigger;
    QList<MenuItem> m_items;
    Popover *m_popover = nullptr;
    MenuList *m_list = nullptr;
};
