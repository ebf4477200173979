#include "gui/kit/display/elided_label.h"

#include "gui/kit/popups/tooltip.h"

#include <QEvent>
#include <QPainter>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_mode, contentsRect().width());
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    update();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // As narrow as an ellipsis, so that a layout may squeeze it; the height of one line.
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
        QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
    // Painting follows every change of text, font and width, so the tooltip is settled here.
    updateTooltip();
}

void ElidedLabel::updateTooltip()
{
    // Only a cut text needs its whole self said again; a bubble of the same text would be noise.
    const QString whole = shownText() != text() ? text() : QString();
    if (whole == m_tooltipText)
        return;
    m_tooltipText = whole;
    if (!whole.isEmpty())
        Tooltip::attach(this, whole);
    else if (Tooltip *tip = Tooltip::of(this))
        tip->setText(QString());
}
