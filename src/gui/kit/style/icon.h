#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// The line icons compiled in under :/icons/line, named as their files ("plus", "chevron-down").
// The drawings use one stroke colour, so an icon takes whatever colour it is drawn in: the current
// text colour of the control that shows it.
class Icon {
public:
    static bool exists(const QString &name);
    // A pixmap of size px × px logical pixels at the given device pixel ratio; cached.
    static QPixmap pixmap(const QString &name, int px, const QColor &color, qreal dpr = 1.0);
    // Draws the icon centred in rect at size px.
    static void paint(
        QPainter &painter, const QRectF &rect, const QString &name, int px, const QColor &color);
    // A QIcon for Qt's own widgets, tinted once (callers re-create it when the theme changes).
    static QIcon icon(const QString &name, const QColor &color, int px = 16);
};
