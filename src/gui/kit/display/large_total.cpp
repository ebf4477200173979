/*
 * A label in the large total font whose danger tone can be switched.
 */
#include "gui/kit/display/large_total.h"

#include "gui/kit/style/theme.h"

#include <QStyle>

LargeTotal::LargeTotal(const QString &text, bool inDrawer, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(Theme::largeTotalFont(inDrawer));
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void LargeTotal::setNegative(bool negative)
{
    setProperty("tone", negative ? QStringLiteral("danger") : QString());
    // Polishing again makes the style sheet see the changed property.
    style()->unpolish(this);
    style()->polish(this);
}
