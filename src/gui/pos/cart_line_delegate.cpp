#include "gui/pos/cart_line_delegate.h"

#include "gui/kit/display/label_lines.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/cart_line_parts.h"
#include "gui/pos/cart_line_row.h"
#include "gui/pos/cart_lines_model.h"
#include "gui/pos/line_discount_button.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// The fonts are sized in pixels and the same in both schemes: made once, not on every paint.
const QFont &labelFont()
{
    static const QFont font = Theme::font(Theme::textPx, 550);
    return font;
}

const QFont &sumFont()
{
    static const QFont font = Theme::numberFont(Theme::textPx, 600);
    return font;
}

const QFont &grossFont()
{
    static const QFont font = [] {
        QFont struck = Theme::numberFont(Theme::smallPx, 400);
        struck.setStrikeOut(true);
        return struck;
    }();
    return font;
}

const QFont &qtyFont()
{
    static const QFont font = Theme::numberFont();
    return font;
}

// As tall as a label showing the lines would be; measuring lays text out, so each answer is kept.
int linesHeight(const QFont &font, qsizetype lines)
{
    static QHash<QString, int> heights;
    const QString key = font.key() + u'|' + QString::number(lines);
    auto found = heights.constFind(key);
    if (found != heights.cend())
        return *found;
    const QFontMetrics metrics(font);
    const QString text = lines <= 1 ? QStringLiteral("x") : QString(u'\n').repeated(int(lines - 1)) + u'x';
    const int height = metrics.boundingRect(QRect(0, 0, 10000, 2000), Qt::AlignLeft, text).height();
    return *heights.insert(key, height);
}

// A ghost icon button as the kit's Button draws it: the hover fill, then the icon, centred but never
// closer to the left edge than the button's padding.
void paintIconButton(QPainter *painter, const QRect &rect, const QString &icon, int iconPx, bool hovered)
{
    constexpr int kButtonPadding = 14;
    if (hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), Theme::radiusSm, Theme::radiusSm);
        painter->fillPath(path, Theme::color(Token::Hover));
    }
    const qreal x = std::max<qreal>((rect.width() - iconPx) / 2.0, kButtonPadding);
    const QRectF iconRect(rect.left() + x, rect.top() + rect.height() / 2.0 - iconPx / 2.0, iconPx, iconPx);
    Icon::paint(*painter, iconRect, icon, iconPx, Theme::color(Token::Text));
}

// The stepper's frame on the lines' surface, drawn once per size, scheme and pixel ratio: stroking a
// rounded rectangle is the dearest part of painting a line, and a scan repaints every line in view.
// Drawn over the surface colour it lies on, its edge blends exactly as when drawn in place.
const QPixmap &stepperFrame(QSize size, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1x%2@%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(Theme::color(Token::BorderStrong).rgba())
                            .arg(Theme::color(Token::Surface).rgba());
    auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Theme::color(Token::Surface));
    QPainter p(&pixmap);
    Stepper::paintFrame(p, QRectF(QPointF(0, 0), QSizeF(size)), false);
    p.end();
    // Two schemes and a pixel ratio or two: the cache stays tiny.
    if (cache.size() > 16)
        cache.clear();
    return *cache.insert(key, pixmap);
}

bool isMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
}

} // namespace

CartLineDelegate::CartLineDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_tipAnchor(new QWidget(view->viewport()))
{
    // In kilobytes: the blocks of a few screens of lines.
    m_blocks.setMaxCost(qsizetype(16) * 1024);
    m_tipAnchor->setObjectName(QStringLiteral("cartLineTipAnchor"));
    m_tipAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipAnchor->setGeometry(0, 0, 0, 0);
    m_tipAnchor->show();
    Tooltip::attach(m_tipAnchor, QString());
    m_tipDelay.setSingleShot(true);
    m_tipDelay.setInterval(Tooltip::delayMs);
    connect(&m_tipDelay, &QTimer::timeout, this, &CartLineDelegate::showTip);
    // Hover is painted, so the viewport has to hear the pointer move with no button down.

    m_viewport->setMouseTracking(true);
    m_viewport->installEventFilter(this);
}

void CartLineDelegate::setEditorRow(CartLineRow *row)
{
    m_editorRow = row;
}

QRect CartLineDelegate::rowRect(const QStyleOptionViewItem &option) const
{
    // A list asks for sizes with no rectangle; the row is as wide as the view shows it.
    QRect rect = option.rect;
    rect.setWidth(m_view->viewport()->width());
    return rect;
}

QStringList CartLineDelegate::labelLines(const QString &label, int width) const
{
    // Rows differ in width by their discount trigger, so the key holds the width.
    if (m_lines.size() > 2000)
        m_lines.clear();
    const QString key = QString::number(width) + u'|' + label;
    auto found = m_lines.find(key);
    if (found == m_lines.end())
        found = m_lines.insert(key, ::labelLines(label, QFontMetrics(labelFont()), width));
    return *found;
}

int CartLineDelegate::textBlockHeight(int labelLineCount) const
{
    return linesHeight(labelFont(), labelLineCount) + labelGap + linesHeight(Theme::smallFont(), 1);
}

CartLineParts CartLineDelegate::partsOf(const QModelIndex &index) const
{
    return CartLineParts(m_view->visualRect(index), index.data(CartLinesModel::DiscountRole).toString());
}

QRect CartLineDelegate::partRect(const QModelIndex &index, Part part) const
{
    const CartLineParts parts = partsOf(index);
    switch (part) {
    case Part::Discount:
        return parts.discount;
    case Part::Minus:
        return parts.minus;
    case Part::Box:
        return parts.box;
    case Part::Plus:
        return parts.plus;
    case Part::Remove:
        return parts.remove;
    case Part::None:
        break;
    }
    return {};
}

CartLineDelegate::Part CartLineDelegate::partAt(const QModelIndex &index, const QPoint &pos) const
{
    if (!index.isValid())
        return Part::None;
    for (const Part part : { Part::Discount, Part::Minus, Part::Box, Part::Plus, Part::Remove }) {
        if (partRect(index, part).contains(pos))
            return part;
    }
    return Part::None;
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CartLineParts parts(rowRect(option), index.data(CartLinesModel::DiscountRole).toString());
    const int lines = int(labelLines(index.data().toString(), parts.text.width()).size());
    // No width of its own: a list row is as wide as the view.
    return QSize(0, parts.heightFor(textBlockHeight(lines)));
}

QWidget *CartLineDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    if (m_editorRow && m_editorRow->parentWidget() != parent)
        m_editorRow->setParent(parent);
    return m_editorRow;
}

void CartLineDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // The row moves on to the next line it is wanted on; it goes with the view.
    if (editor == m_editorRow) {
        editor->hide();
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CartLineDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The page shows the row its line itself, with the quantity as typed.
}

void CartLineDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The row reports each change to the page, which owns the cart.
}

void CartLineDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The controls lie over the whole row; the delegate paints into the room they leave.
    editor->setGeometry(option.rect);
}

void CartLineDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect rect = option.rect;
    const CartLineParts parts(rect, index.data(CartLinesModel::DiscountRole).toString());
    painter->save();
    if (index.row() > 0)
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), Theme::color(Token::Border));
    paintCached(painter, parts.text,
        u't' + index.data().toString() + u'|' + index.data(CartLinesModel::DetailRole).toString(),
        [this, &index](QPainter *p, const QRect &r) { paintText(p, r, index); });
    paintCached(painter, parts.sum,
        u's' + index.data(CartLinesModel::SumRole).toString() + u'|'
            + index.data(CartLinesModel::GrossRole).toString(),
        [this, &index](QPainter *p, const QRect &r) { paintSum(p, r, index); });
    // The line that carries the real controls is left for them.
    if (!m_view->indexWidget(index))
        paintControls(painter, parts, index);
    painter->restore();
}

void CartLineDelegate::paintCached(QPainter *painter, const QRect &rect, const QString &texts,
    const std::function<void(QPainter *, const QRect &)> &paintBlock) const
{
    // Laying out and shaping the texts is most of what a line costs to paint, and a scan paints every
    // line in view again with the same texts; each block is drawn once on the lines' surface and then
    // copied, which gives the same pixels.
    if (rect.isEmpty())
        return;
    const qreal dpr = painter->device()->devicePixelRatioF();
    const QString key = QStringLiteral("%1x%2@%3/%4/%5/%6|")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(dpr)
                            .arg(Theme::color(Token::Surface).rgba())
                            .arg(Theme::color(Token::Text).rgba())
                            .arg(Theme::color(Token::Muted).rgba())
        + texts;
    if (const QPixmap *cached = m_blocks.object(key)) {
        painter->drawPixmap(rect.topLeft(), *cached);
        return;
    }
    auto *pixmap = new QPixmap(rect.size() * dpr);
    pixmap->setDevicePixelRatio(dpr);
    pixmap->fill(Theme::color(Token::Surface));
    {
        QPainter p(pixmap);
        paintBlock(&p, QRect(QPoint(0, 0), rect.size()));
    }
    painter->drawPixmap(rect.topLeft(), *pixmap);
    m_blocks.insert(key, pixmap, int(pixmap->width() * pixmap->height() * 4 / 1024) + 1);
}

void CartLineDelegate::paintText(QPainter *painter, const QRect &text, const QModelIndex &index) const
{
    const QStringList lines = labelLines(index.data().toString(), text.width());
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics detailMetrics(Theme::smallFont());
    int y = text.top() + (text.height() - textBlockHeight(int(lines.size()))) / 2;
    painter->setFont(labelFont());
    painter->setPen(Theme::color(Token::Text));
    for (const QString &line : lines) {
        painter->drawText(QRect(text.left(), y, text.width(), linesHeight(labelFont(), 1)),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += labelMetrics.lineSpacing();
    }
    y += linesHeight(labelFont(), 1) - labelMetrics.lineSpacing() + labelGap;
    painter->setFont(Theme::smallFont());
    painter->setPen(Theme::color(Token::Muted));
    painter->drawText(QRect(text.left(), y, text.width(), linesHeight(Theme::smallFont(), 1)),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(
            index.data(CartLinesModel::DetailRole).toString(), Qt::ElideRight, text.width()));
}

void CartLineDelegate::paintSum(QPainter *painter, const QRect &sum, const QModelIndex &index) const
{
    const QString gross = index.data(CartLinesModel::GrossRole).toString();
    const int block = linesHeight(sumFont(), 1) + (gross.isEmpty() ? 0 : linesHeight(grossFont(), 1));
    int sumY = sum.top() + (sum.height() - block) / 2;
    painter->setFont(sumFont());
    painter->setPen(Theme::color(Token::Text));
    painter->drawText(QRect(sum.left(), sumY, sum.width(), linesHeight(sumFont(), 1)),
        Qt::AlignRight | Qt::AlignVCenter, index.data(CartLinesModel::SumRole).toString());
    if (gross.isEmpty())
        return;
    sumY += linesHeight(sumFont(), 1);
    painter->setFont(grossFont());
    painter->setPen(Theme::color(Token::Muted));
    painter->drawText(QRect(sum.left(), sumY, sum.width(), linesHeight(grossFont(), 1)),
        Qt::AlignRight | Qt::AlignVCenter, gross);
}

void CartLineDelegate::paintControls(
    QPainter *painter, const CartLineParts &parts, const QModelIndex &index) const
{
    painter->save();
    LineDiscountButton::paintTrigger(*painter, parts.discount,
        index.data(CartLinesModel::DiscountRole).toString(), hovered(index, Part::Discount), false);
    painter->drawPixmap(
        parts.stepper.topLeft(), stepperFrame(parts.stepper.size(), painter->device()->devicePixelRatioF()));
    paintIconButton(painter, parts.minus, QStringLiteral("minus"), 14, hovered(index, Part::Minus));
    paintIconButton(painter, parts.plus, QStringLiteral("plus"), 14, hovered(index, Part::Plus));
    paintIconButton(painter, parts.remove, QStringLiteral("x"), 16, hovered(index, Part::Remove));
    // Placed as a line edit places it: centred on whole pixels inside a two-pixel margin, the odd
    // pixel to the left; when too wide for the box, with its end in view, where the typing goes on.
    const QString qty = index.data(CartLinesModel::QtyRole).toString();
    const QRect line = parts.box.adjusted(2, 0, -2, 0);
    const int width = qRound(QFontMetricsF(qtyFont()).horizontalAdvance(qty)) + 1;
    const int x
        = width <= line.width() ? line.left() + (line.width() - width - 1) / 2 : line.right() + 1 - width;
    painter->setFont(qtyFont());
    painter->setPen(Theme::color(Token::Text));
    painter->setClipRect(line);
    painter->drawText(QRect(x, line.top(), width + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, qty);
    painter->restore();
}

bool CartLineDelegate::hovered(const QModelIndex &index, Part part) const
{
    return m_hoverPart == part && m_hoverIndex == index;
}

bool CartLineDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport)
        return viewportEvent(event);
    // The row of real controls keeps its keys: Tab, Enter and a lost focus mean nothing to the view.
    if (m_editorRow && watched == m_editorRow)
        return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

bool CartLineDelegate::viewportEvent(QEvent *event)
{
    if (isMouse(event->type()))
        return mouseEvent(event);
    if (event->type() == QEvent::Leave)
        setHover({}, Part::None);
    return false;
}

bool CartLineDelegate::mouseEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const QModelIndex index = m_view->indexAt(pos);
    const Part part = m_view->indexWidget(index) ? Part::None : partAt(index, pos);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (mouse->buttons() == Qt::NoButton)
            setHover(index, part);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton || part == Part::None)
            return false;
        m_tipDelay.stop();
        Tooltip::of(m_tipAnchor)->hideNow();
        m_pressIndex = index;
        m_pressPart = part;
        // A text box takes the caret as soon as it is pressed.
        if (part == Part::Box)
            Q_EMIT editRequested(index.row(), part, pos);
        return true;
    default:
        break;
    }
    // The release acts when it lands on the part it was pressed on, as a button's click does.
    const Part pressed = std::exchange(m_pressPart, Part::None);
    const QPersistentModelIndex pressedIndex = std::exchange(m_pressIndex, {});
    if (pressed == Part::None)
        return false;
    if (mouse->button() != Qt::LeftButton || pressed != part || pressedIndex != index)
        return true;
    if (part == Part::Minus || part == Part::Plus)
        Q_EMIT stepRequested(index.row(), part == Part::Minus ? -1 : 1);
    else if (part == Part::Remove)
        Q_EMIT removeRequested(index.row());
    else if (part == Part::Discount)
        Q_EMIT editRequested(index.row(), part, pos);
    return true;
}

void CartLineDelegate::setHover(const QModelIndex &index, Part part)
{
    if (part == Part::None || !index.isValid()) {
        if (m_hoverPart == Part::None)
            return;
        m_view->viewport()->unsetCursor();
    }
    if (part == m_hoverPart && index == m_hoverIndex)
        return;
    if (m_hoverIndex.isValid())
        m_view->viewport()->update(partRect(m_hoverIndex, m_hoverPart).adjusted(-1, -1, 1, 1));
    m_hoverIndex = part == Part::None ? QModelIndex() : index;
    m_hoverPart = part;
    m_tipDelay.stop();
    Tooltip::of(m_tipAnchor)->hideNow();
    if (part == Part::None)
        return;
    m_view->viewport()->update(partRect(index, part).adjusted(-1, -1, 1, 1));
    m_view->viewport()->setCursor(part == Part::Box ? Qt::IBeamCursor : Qt::PointingHandCursor);
    if (part == Part::Discount)
        m_tipDelay.start();
}

void CartLineDelegate::showTip()
{
    if (m_hoverPart != Part::Discount || !m_hoverIndex.isValid())
        return;
    Tooltip *tip = Tooltip::of(m_tipAnchor);
    m_tipAnchor->setGeometry(partRect(m_hoverIndex, Part::Discount));
    tip->setText(m_hoverIndex.data(CartLinesModel::DiscountTipRole).toString());
    tip->showNow();
}
