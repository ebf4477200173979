#pragma once

#include "gui/kit/popups/popover_trigger.h"

class QVBoxLayout;

// A trigger that opens a small panel next to it, lined up with its end edge. The panel closes on Escape
// or a click outside. A caller that wants to open or close it itself uses setOpen and openChanged.
class PopoverButton : public PopoverTrigger {
    Q_OBJECT
public:
    explicit PopoverButton(QAbstractButton *trigger, QWidget *parent = nullptr);

    // The panel's content column (10 px inner spacing).
    QVBoxLayout *panelLayout() const;
    Popover *panel() const { return popover(); }
    // Accessible name of the panel.
    void setLabel(const QString &label);
    void setTooltip(const QString &text);

    bool isOpen() const { return isPopoverOpen(); }
    void setOpen(bool open) { setPopoverOpen(open); }
};
