#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// Soft drop shadows under rounded panels, blurred like a box shadow and cached per size.
class Shadow {
public:
    // Paints the shadow of a rounded rectangle: offset down by dy, blurred over blur pixels.
    static void paint(
        QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal dy, qreal blur);
    // The two shadows of the theme: cards (0 1px 2px) and floating panels (0 12px 32px).
    static void paintSmall(QPainter &painter, const QRectF &rect, qreal radius);
    static void paintLarge(QPainter &painter, const QRectF &rect, qreal radius);

    // The shadow of a rounded rectangle of this size, padded by the blur on every side: as paint()
    // draws it (a panel larger than its corners gets a small shape stretched along its straight
    // sides), or blurred whole, which the stretched one must match.
    enum class Making { AsPainted, Whole };
    static QImage image(
        QSize size, qreal radius, const QColor &color, qreal blur, Making making = Making::AsPainted);
};
