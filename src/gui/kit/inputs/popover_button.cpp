/*
 * Gives a popover a minimum width and padding, and passes its content column to callers to fill.
 */
#include "gui/kit/inputs/popover_button.h"

#include "gui/kit/popups/popover.h"
#include "gui/kit/popups/tooltip.h"

#include <QAbstractButton>
#include <QVBoxLayout>

PopoverButton::PopoverButton(QAbstractButton *trigger, QWidget *parent)
    : PopoverTrigger(trigger, parent)
{
    popover()->setObjectName(QStringLiteral("popoverPanel"));
    popover()->setMinimumPanelWidth(220);
    popover()->contentLayout()->setContentsMargins(10, 10, 10, 10);
    popover()->contentLayout()->setSpacing(8);
}

QVBoxLayout *PopoverButton::panelLayout() const
{
    return popover()->contentLayout();
}

void PopoverButton::setLabel(const QString &label)
{
    popover()->setAccessibleName(label);
}

// The text belongs to the trigger, while setLabel names the panel that the trigger opens.
void PopoverButton::setTooltip(const QString &text)
{
    Tooltip::attach(trigger(), text);
}
