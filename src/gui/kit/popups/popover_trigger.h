#pragma once

#include <QWidget>

class Popover;
class QAbstractButton;

// A button that opens a popover 6 px from it, lined up with its end edge: the part MenuButton and
// PopoverButton share. A click on the trigger opens or closes the popover; on opening, the first
// control inside takes the focus, and on closing, a focus left inside goes back to the trigger.
class PopoverTrigger : public QWidget {
    Q_OBJECT
public:
    QAbstractButton *trigger() const { return m_trigger; }

Q_SIGNALS:
    void openChanged(bool open);

protected:
    PopoverTrigger(QAbstractButton *trigger, QWidget *parent);

    Popover *popover() const { return m_popover; }
    bool isPopoverOpen() const;
    void setPopoverOpen(bool open);
    // Just before the popover opens, while its size can still follow its content.
    virtual void aboutToOpen() { }

private:
    QAbstractButton *m_trigger;
    Popover *m_popover;
};
