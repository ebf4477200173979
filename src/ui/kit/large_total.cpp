/*
 * A label in the theme's large total font, with a property that marks negative amounts for the
 * style.
 */
#include "ui/kit/large_total.h"

#include "ui/kit/theme.h"

#include <QStyle>

LargeTotal::LargeTotal(const QString &text, bool inDrawer, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(Theme::largeTotalFont(inDrawer));
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void LargeTotal::setNegative(bool negative)
{
    setProperty("tone", negative ? "danger" : "");
    // Style rules that depend on a property are matched again only on repolishing.
    style()->unpolish(this);
    style()->polish(this);
}
