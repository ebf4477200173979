/*
 * Walks up the parents to the nearest widget whose "dialog" property is true, and uses that to
 * tell page key presses from a layer's.
 */
#include "gui/kit/popups/dialog_layer.h"

#include <QApplication>
#include <QWidget>

QWidget *dialogLayer(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property("dialog").toBool())
            return w;
    }
    return nullptr;
}

bool insideDialog(const QWidget *widget)
{
    return dialogLayer(const_cast<QWidget *>(widget)) != nullptr;
}

bool pressedOnPage(const QWidget *page, QObject *watched)
{
    const QWidget *target = QApplication::focusWidget();
    // With nothing focused the receiver stands in, so watched must be a QWidget.
    if (!target)
        target = static_cast<const QWidget *>(watched);
    return page->isVisible() && target->window() == page->window() && !QApplication::activePopupWidget()
        && !insideDialog(target);
}
