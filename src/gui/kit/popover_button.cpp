/*
 * Ties a trigger button to a popover panel that callers fill with their own controls. The panel
 * exists from construction, so its layout can be filled before it is first opened. Clicks and
 * callers both go through setOpen(), which also moves the focus into the panel. openChanged is
 * driven by the signals of the popover, so a close that does not start here is reported too.
 */
#include "gui/kit/popover_button.h"

#include "gui/kit/popover.h"
#include "gui/kit/tooltip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

PopoverButton::PopoverButton(QAbstractButton *trigger, QWidget *parent)
    : QWidget(parent)
    , m_trigger(trigger)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trigger);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_popover = new Popover(trigger);
    m_popover->setObjectName(QStringLiteral("popoverPanel"));
    m_popover->setPlacement(6, Popover::Align::End);
    m_popover->setMinimumPanelWidth(220);
    m_popover->contentLayout()->setContentsMargins(10, 10, 10, 10);
    m_popover->contentLayout()->setSpacing(8);
    connect(trigger, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    connect(m_popover, &Popover::opened, this, [this] { Q_EMIT openChanged(true); });
    connect(m_popover, &Popover::closed, this, [this] {
        QWidget *focus = QApplication::focusWidget();
        // Focus is handed back just when it was inside the panel; a widget elsewhere that has
        // taken it keeps it.
        if (focus && m_popover->isAncestorOf(focus))
            m_trigger->setFocus(Qt::OtherFocusReason);
        Q_EMIT openChanged(false);
    });
}

QVBoxLayout *PopoverButton::panelLayout() const
{
    return m_popover->contentLayout();
}

void PopoverButton::setLabel(const QString &label)
{
    m_popover->setAccessibleName(label);
}

void PopoverButton::setTooltip(const QString &text)
{
    Tooltip::attach(m_trigger, text);
}

bool PopoverButton::isOpen() const
{
    return m_popover->isOpen();
}

void PopoverButton::setOpen(bool open)
{
    // Asking for the current state does nothing, so the focus is not moved again in an open panel.
    if (open == isOpen())
        return;
    if (open) {
        if (Tooltip *tip = Tooltip::of(m_trigger))
            tip->hideNow();
        m_popover->open();
        // The first control of the panel takes the focus, as in a dialog.
        QWidget *w = m_popover;
        // The focus chain is a ring through the widgets of the window, so the walk ends when it is
        // back at the popover; the counter bounds it in any case.
        for (int guard = 0; guard < 1000; ++guard) {
            w = w->nextInFocusChain();
            if (!w || w == m_popover)
                break;
            // The chain also holds widgets outside the panel, hence the ancestor test. If no
            // control qualifies, the focus stays where it was.
            if (m_popover->isAncestorOf(w) && w->isVisibleTo(m_popover)
                && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    } else {
        m_popover->close();
    }
}
