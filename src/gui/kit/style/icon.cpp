/*
 * Turns a named SVG resource into a tinted pixmap. The file text is kept per name and the rendered
 * result per name, size, colour and pixel ratio, so a repeated request skips both reading and
 * rendering. Painting and QIcon building both go through that same pixmap lookup.
 */
#include "gui/kit/style/icon.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/icons/line/%1.svg").arg(name);
}

// The file text of each icon, read once.
const QByteArray &svgText(const QString &name)
{
    static QHash<QString, QByteArray> texts;
    auto it = texts.find(name);
    if (it == texts.end()) {
        QFile file(resourcePath(name));
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        // A failed read is stored too, as empty data, so that name is not tried again.
        it = texts.insert(name, data);
    }
    return *it;
}

} // namespace

bool Icon::exists(const QString &name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap Icon::pixmap(const QString &name, int px, const QColor &color, qreal dpr)
{
    // Each insert has the default cost of 1, so the limit counts pixmaps, not bytes.
    static QCache<QString, QPixmap> cache(512);
    // Pixmaps belong to the GUI application; they must not outlive it in a static.
    static const bool clearsOnExit = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(clearsOnExit);
    const QString key
        = QStringLiteral("%1|%2|%3|%4").arg(name).arg(px).arg(color.name(QColor::HexArgb)).arg(dpr);
    if (const QPixmap *hit = cache.object(key))
        return *hit;

    QByteArray svg = svgText(name);
    if (svg.isEmpty() || px <= 0)
        return {};
    // The set strokes with the text colour of its container; here that colour is given.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Device pixels: 16 at a ratio of 1.25 gives a side of 20.
    const int side = qMax(1, qRound(px * dpr));
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The SVG received the colour without its alpha, so the painter applies it.
        if (color.alpha() < 255)
            p.setOpacity(color.alphaF());
        renderer.render(&p, QRectF(0, 0, side, side));
    }
    // Set before the copy below, so that cache hits carry the ratio too.
    pm.setDevicePixelRatio(dpr);
    cache.insert(key, new QPixmap(pm));
    return pm;
}

void Icon::paint(QPainter &painter, const QRectF &rect, const QString &name, int px, const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(name, px, color, dpr);
    if (pm.isNull())
        return;
    // Rounded to whole logical units: 16 px centred in a 33-wide rect at 0 starts at 8.5, drawn at
    // 9.
    const QPointF topLeft(rect.center().x() - px / 2.0, rect.center().y() - px / 2.0);
    painter.drawPixmap(QPointF(qRound(topLeft.x()), qRound(topLeft.y())), pm);
}

QIcon Icon::icon(const QString &name, const QColor &color, int px)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, px, color, 1.0));
    icon.addPixmap(pixmap(name, px, color, 2.0));
    return icon;
}
