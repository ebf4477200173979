#pragma once

#include <QWidget>

class Popover;
class QAbstractButton;
class QVBoxLayout;

// A trigger that opens a small panel next to it, lined up with its end edge. The panel closes on Escape
// or a click outside. A caller that wants to open or close it itself uses setOpen and openChanged.
class PopoverButton : public QWidget {
    Q_OBJECT
public:
    explicit PopoverButton(QAbstractButton *trigger, QWidget *parent = nullptr);

    QAbstractButton *trigger() const { return m_trigger; }
    // The panel's content column (10 px inner spacing).
    QVBoxLayout *panelLayout() const;
    Popover *panel() const { return m_popover; }
    // Accessible name of the panel.
    void setLabel(const QString &label);
    void setTooltip(const QString &text);

    bool isOpen() const;
    void setOpen(bool open);

Q_SIGNALS:
    void openChanged(bool open);

private:
    QAbstractButton *m_trigger;
    Popover *m_popover;
};
