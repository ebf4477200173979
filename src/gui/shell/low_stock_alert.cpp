/*
 * Builds the low-stock reminder on Modal: a body text naming the count and two buttons. Each way
 * out ends in deleteLater(), and only the primary button emits showRequested() first.
 */
#include "gui/shell/low_stock_alert.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"

#include <QLabel>

LowStockAlert::LowStockAlert(qint64 count, QWidget *owner)
    : Modal(owner, texts::stock::lowAlertTitle())
{
    setObjectName(QStringLiteral("lowStockAlert"));
    setBodyText(texts::stock::lowAlertText(count))->setObjectName(QStringLiteral("lowStockText"));
    m_close = new Button(Button::Variant::Secondary, texts::common::close());
    m_close->setObjectName(QStringLiteral("lowStockClose"));
    m_show = new Button(Button::Variant::Primary, texts::stock::showLow());
    m_show->setObjectName(QStringLiteral("lowStockShow"));
    markAutofocus(m_show);
    addAction(m_close);
    addAction(m_show);

    connect(this, &Modal::closeRequested, this, &QObject::deleteLater);
    connect(m_close, &Button::clicked, this, &QObject::deleteLater);
    connect(m_show, &Button::clicked, this, [this] {
        // Hidden before the signal, so its receivers act with the dialog already off the screen.
        // Deletion is deferred, which keeps the button alive until its own click has been handled.
        hide();
        Q_EMIT showRequested();
        deleteLater();
    });
}
