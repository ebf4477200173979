/*
 * Paints soft shadows under rounded rectangles. paint() looks for a ready tinted image in a cache
 * and, on a miss, has blurredShape() draw and blur the shape, then colours it. The cache is shared
 * by all callers and has no lock, so painting has to stay on one thread.
 */
#include "gui/kit/shadow.h"

#include "gui/kit/theme.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(std::vector<float> &a, int w, int h, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    // Results go to a separate line because the running sum still has to subtract the unblurred
    // values.
    std::vector<float> line(static_cast<size_t>(n));
    const float scale = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & {
            return horizontal ? a[size_t(l) * size_t(w) + size_t(i)] : a[size_t(i) * size_t(w) + size_t(l)];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < n) ? at(i) : 0.0f;
        for (int i = 0; i < n; ++i) {
            line[size_t(i)] = sum * scale;
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0)
                sum -= at(out);
            if (in < n)
                sum += at(in);
        }
        for (int i = 0; i < n; ++i)
            at(i) = line[size_t(i)];
    }
}

QImage blurredShape(QSize size, qreal radius, qreal blur)
{
    // Room on each side for the blur to spread into; paint() has to shift the image back by the
    // same amount.
    const int pad = int(std::ceil(blur));
    const int w = size.width() + 2 * pad;
    const int h = size.height() + 2 * pad;
    QImage shape(w, h, QImage::Format_Alpha8);
    shape.fill(0);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    std::vector<float> a(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = shape.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = row[x] / 255.0f;
    }
    // Three box passes approximate a gaussian whose spread matches a CSS blur of the same size.
    const int r = qMax(1, int(blur / 3.0));
    // Each pass spreads the shape by r on every side: a blur of 12 gives r = 4, and three passes
    // reach 12 px, just the padding.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(a, w, h, r, true);
        boxBlur(a, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        uchar *row = shape.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = uchar(std::lround(qBound(0.0f, a[size_t(y) * size_t(w) + size_t(x)], 1.0f) * 255.0f));
    }
    return shape;
}

} // namespace

void Shadow::paint(
    QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal dy, qreal blur)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    static QCache<QString, QImage> cache(24);
    const QSize size = rect.size().toSize();
    // Position and dy are left out of the key, so a shadow that only moves reuses its image. A
    // theme change brings another colour and so another key.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.name(QColor::HexArgb));
    QImage *tinted = cache.object(key);
    if (!tinted) {
        // The alpha comes from the blurred shape, scaled by the colour's own alpha.
        const QImage alpha = blurredShape(size, radius, blur);
        tinted = new QImage(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        tinted->fill(Qt::transparent);
        QPainter p(tinted);
        p.drawImage(0, 0, alpha);
        // SourceIn keeps the blurred alpha already drawn and replaces only the colour, multiplying
        // in the colour's alpha.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted->rect(), color);
        p.end();
        // The cache now owns the image. At the default cost of 1 against a limit of 24 the new
        // entry is not dropped on insertion, so the pointer is still valid for the drawing below.
        cache.insert(key, tinted);
    }
    const int pad = int(std::ceil(blur));
    // For a toast card at 8, 8 with blur 12 and dy 4, the image goes to -4, 0.
    painter.drawImage(QPointF(rect.left() - pad, rect.top() - pad + dy), *tinted);
}

void Shadow::paintSmall(QPainter &painter, const QRectF &rect, qreal radius)
{
    paint(painter, rect, radius, Theme::color(Token::Shadow), 1, 2);
}

void Shadow::paintLarge(QPainter &painter, const QRectF &rect, qreal radius)
{
    paint(painter, rect, radius, Theme::color(Token::ShadowLg), 12, 32);
}
