#include "gui/kit/style/shadow.h"

#include "gui/kit/style/theme.h"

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

// The blur's three box passes of this radius each.
int boxRadius(qreal blur)
{
    return qMax(1, int(blur / 3.0));
}

QImage blurredShape(QSize size, qreal radius, qreal blur)
{
    const int pad = int(std::ceil(blur));
    const int w = size.width() + 2 * pad;
    const int h = size.height() + 2 * pad;
    QImage shape(w, h, QImage::Format_Alpha8);
    shape.fill(0);
    {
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
    const int r = boxRadius(blur);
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

// The blurred shape tinted with the colour, whose own alpha scales the shape's.
QImage tintedShape(QSize size, qreal radius, qreal blur, const QColor &color)
{
    const QImage alpha = blurredShape(size, radius, blur);
    QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
    return tinted;
}

// Along a straight side the blur is the same everywhere, so the shadow of any panel larger than both
// rounded corners plus the blur's reach around them is the shadow of a small square with its middle
// row and column stretched: what it costs no longer grows with the panel, which a window-wide card or
// a drawer made felt at every new size. The corner part of the padded image is this many pixels: the
// padding, the rounding, the blur's reach past it, and one more, so that the stretched pixel's
// neighbours are alike too.
int stretchCorner(qreal radius, qreal blur)
{
    const int pad = int(std::ceil(blur));
    const int reach = qMax(pad, 3 * boxRadius(blur));
    return pad + int(std::ceil(radius)) + reach + 2;
}

// The side of the small square itself (unpadded) whose padded image is two corners and one pixel.
int stretchSide(qreal radius, qreal blur)
{
    return 2 * stretchCorner(radius, blur) + 1 - 2 * int(std::ceil(blur));
}

// Draws small into target in three columns and three rows: its corners as they are, its middle row
// and column stretched between them.
void drawStretched(QPainter &painter, const QRect &target, const QImage &small, int corner)
{
    const int middleWidth = target.width() - 2 * corner;
    const int middleHeight = target.height() - 2 * corner;
    const int xs[3] = { target.left(), target.left() + corner, target.left() + corner + middleWidth };
    const int ys[3] = { target.top(), target.top() + corner, target.top() + corner + middleHeight };
    const int widths[3] = { corner, middleWidth, corner };
    const int heights[3] = { corner, middleHeight, corner };
    const int sourceAt[3] = { 0, corner, corner + 1 };
    const int sourceLength[3] = { corner, 1, corner };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.drawImage(QRect(xs[column], ys[row], widths[column], heights[row]), small,
                QRect(sourceAt[column], sourceAt[row], sourceLength[column], sourceLength[row]));
        }
    }
}

} // namespace

QImage Shadow::image(QSize size, qreal radius, const QColor &color, qreal blur, Making making)
{
    if (making == Making::Whole)
        return tintedShape(size, radius, blur, color);
    const int pad = int(std::ceil(blur));
    QImage painted(size.grownBy(QMargins(pad, pad, pad, pad)), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    QPainter p(&painted);
    paint(p, QRectF(QPointF(pad, pad), QSizeF(size)), radius, color, 0, blur);
    return painted;
}

void Shadow::paint(
    QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal dy, qreal blur)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const QSize size = rect.size().toSize();
    const int pad = int(std::ceil(blur));
    const int side = stretchSide(radius, blur);
    const bool stretched = size.width() >= side && size.height() >= side;
    // Stretched shadows differ only in radius, blur and colour: a handful for the whole program.
    static QCache<QString, QImage> cache(24);
    const QSize shapeSize = stretched ? QSize(side, side) : size;
    const QString key = QStringLiteral("%1x%2|%3|%4|%5")
                            .arg(shapeSize.width())
                            .arg(shapeSize.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.name(QColor::HexArgb));
    QImage *tinted = cache.object(key);
    if (!tinted) {
        tinted = new QImage(tintedShape(shapeSize, radius, blur, color));
        cache.insert(key, tinted);
    }
    // Whole pixels, so that the stretched pieces meet without a seam.
    const QPoint topLeft(qRound(rect.left()) - pad, qRound(rect.top() + dy) - pad);
    if (!stretched) {
        painter.drawImage(topLeft, *tinted);
        return;
    }
    drawStretched(painter, QRect(topLeft, size.grownBy(QMargins(pad, pad, pad, pad))), *tinted,
        stretchCorner(radius, blur));
}

void Shadow::paintSmall(QPainter &painter, const QRectF &rect, qreal radius)
{
    paint(painter, rect, radius, Theme::color(Token::Shadow), 1, 2);
}

void Shadow::paintLarge(QPainter &painter, const QRectF &rect, qreal radius)
{
    paint(painter, rect, radius, Theme::color(Token::ShadowLg), 12, 32);
}
