#include "gui/kit/popups/popover_trigger.h"

#include "gui/kit/popups/popover.h"
#include "gui/kit/popups/tooltip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>

PopoverTrigger::PopoverTrigger(QAbstractButton *trigger, QWidget *parent)
    : QWidget(parent)
    , m_trigger(trigger)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trigger);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_popover = new Popover(trigger);
    m_popover->setPlacement(6, Popover::Align::End);
    connect(trigger, &QAbstractButton::clicked, this, [this] { setPopoverOpen(!isPopoverOpen()); });
    connect(m_popover, &Popover::opened, this, [this] { Q_EMIT openChanged(true); });
    connect(m_popover, &Popover::closed, this, [this] { Q_EMIT openChanged(false); });
}

bool PopoverTrigger::isPopoverOpen() const
{
    return m_popover->isOpen();
}

void PopoverTrigger::setPopoverOpen(bool open)
{
    if (open == isPopoverOpen())
        return;
    if (!open) {
        // Hiding the popover would hand a focus inside it to whatever comes next in the window; a
        // keyboard user closing it (or choosing from a menu) goes on from the trigger instead.
        QWidget *focus = QApplication::focusWidget();
        const bool focusInside = focus && m_popover->isAncestorOf(focus);
        m_popover->close();
        if (focusInside)
            m_trigger->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Tooltip *tip = Tooltip::of(m_trigger))
        tip->hideNow();
    aboutToOpen();
    m_popover->open();
    // The first control inside takes the focus, as in a dialog.
    QWidget *w = m_popover;
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == m_popover)
            break;
        if (m_popover->isAncestorOf(w) && w->isVisibleTo(m_popover) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}
