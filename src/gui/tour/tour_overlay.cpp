#include "gui/tour/tour_overlay.h"

#include "gui/kit/display/page_focus.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/shadow.h"
#include "gui/kit/style/theme.h"
#include "gui/tour/tour_popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

namespace {

constexpr int kEdge = 8; // the popover never touches the window's edge
constexpr int kArrowLength = 8;
constexpr int kArrowBase = 16;

enum class ArrowDir { Up, Down, Left };

// The small point on the popover's edge that shows which control the step speaks of.
class TourArrow : public QWidget {
public:
    explicit TourArrow(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setDirection(ArrowDir dir)
    {
        m_dir = dir;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width(), h = height();
        QPolygonF tri;
        switch (m_dir) {
        case ArrowDir::Up:
            tri << QPointF(0, h) << QPointF(w / 2, 0) << QPointF(w, h);
            break;
        case ArrowDir::Down:
            tri << QPointF(0, 0) << QPointF(w / 2, h) << QPointF(w, 0);
            break;
        case ArrowDir::Left:
            tri << QPointF(w, 0) << QPointF(0, h / 2) << QPointF(w, h);
            break;
        }
        QPainterPath path;
        path.addPolygon(tri);
        p.fillPath(path, Theme::color(Token::Surface));
    }

private:
    ArrowDir m_dir = ArrowDir::Up;
};

QPointF lerp(const QPointF &a, const QPointF &b, qreal t)
{
    return a + (b - a) * t;
}

QRectF lerp(const QRectF &a, const QRectF &b, qreal t)
{
    return { lerp(a.topLeft(), b.topLeft(), t), lerp(a.bottomRight(), b.bottomRight(), t) };
}

} // namespace

TourOverlay::TourOverlay(QWidget *window, const QList<TourStep> &steps)
    : QWidget(window)
    , m_steps(steps)
{
    setObjectName(QStringLiteral("tourOverlay"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    hide();

    m_popover = new TourPopover(this);
    m_arrow = new TourArrow(this);
    connect(m_popover, &TourPopover::nextClicked, this, &TourOverlay::next);
    connect(m_popover, &TourPopover::prevClicked, this, &TourOverlay::prev);
    connect(m_popover, &TourPopover::skipClicked, this, &TourOverlay::finish);

    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(kMoveMs);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &v) { applyFrame(v.toReal()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] { applyFrame(1.0); });

    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    window->installEventFilter(this);
}

TourOverlay::~TourOverlay() = default;

void TourOverlay::start()
{
    m_focusBefore = QApplication::focusWidget();
    qApp->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    m_index = 0;
    showStep(false);
    m_popover->defaultFocus()->setFocus(Qt::OtherFocusReason);
}

void TourOverlay::next()
{
    if (m_finished)
        return;
    if (m_index + 1 >= stepCount()) {
        finish();
        return;
    }
    ++m_index;
    showStep(true);
}

void TourOverlay::prev()
{
    if (m_finished || m_index == 0)
        return;
    --m_index;
    showStep(true);
}

void TourOverlay::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    qApp->removeEventFilter(this);
    m_anim->stop();
    // The keyboard goes where the page wants it (its main input), else back where it was; and it
    // goes there before the overlay hides, since hiding the focused popover would make Qt pass the
    // focus on as if Tab had been pressed, ring and all.
    QWidget *next = pageFocus::target(parentWidget());
    if (!next && m_focusBefore && m_focusBefore->isVisible() && !ownsWidget(m_focusBefore))
        next = m_focusBefore;
    if (next)
        next->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focus = QApplication::focusWidget(); focus && ownsWidget(focus))
        focus->clearFocus();
    hide();
    Q_EMIT finished();
    deleteLater();
}

void TourOverlay::discard()
{
    if (m_finished)
        return;
    m_finished = true;
    qApp->removeEventFilter(this);
    m_anim->stop();
    hide();
    deleteLater();
}

QWidget *TourOverlay::findTarget(QWidget *root, const QString &id)
{
    if (!root || id.isEmpty())
        return nullptr;
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->property("tour").toString() != id || !w->isVisibleTo(root))
            continue;
        if (qobject_cast<QLineEdit *>(w)) {
            for (QWidget *up = w->parentWidget(); up && up != root; up = up->parentWidget()) {
                if (auto *frame = qobject_cast<TextInput *>(up))
                    return frame;
            }
        }
        return w;
    }
    return nullptr;
}

QMargins TourOverlay::highlightMargins(const QWidget *target)
{
    QMargins m(kHighlightMargin, kHighlightMargin, kHighlightMargin, kHighlightMargin);
    const QWidget *parent = target->parentWidget();
    if (!parent)
        return m;
    // The hole stays inside the gap to a neighbouring control, with at least a pixel of veil before
    // it: sidebar items lie 2 px apart, and a full margin would cut into the item above.
    const QRect t = target->geometry();
    auto fit = [](int margin, int gap) { return qBound(0, gap - 1, margin); };
    for (const QObject *child : parent->children()) {
        auto *w = qobject_cast<const QWidget *>(child);
        if (!w || w == target || !w->isVisible() || w->isWindow() || qobject_cast<const FocusRing *>(w))
            continue;
        const QRect g = w->geometry();
        const bool besideVertically = g.left() <= t.right() && g.right() >= t.left();
        const bool besideHorizontally = g.top() <= t.bottom() && g.bottom() >= t.top();
        if (besideVertically && g.bottom() < t.top())
            m.setTop(fit(m.top(), t.top() - g.bottom() - 1));
        if (besideVertically && g.top() > t.bottom())
            m.setBottom(fit(m.bottom(), g.top() - t.bottom() - 1));
        if (besideHorizontally && g.right() < t.left())
            m.setLeft(fit(m.left(), t.left() - g.right() - 1));
        if (besideHorizontally && g.left() > t.right())
            m.setRight(fit(m.right(), g.left() - t.right() - 1));
    }
    return m;
}

void TourOverlay::showStep(bool animate)
{
    const TourStep &step = m_steps.at(m_index);
    m_popover->showStep(m_index + 1, stepCount(), step.title, step.text);
    place(animate);
    // The step buttons change (back becomes usable, next turns into done); keep the keyboard here.
    if (!m_popover->isAncestorOf(QApplication::focusWidget()))
        m_popover->defaultFocus()->setFocus(Qt::OtherFocusReason);
}

void TourOverlay::watchTarget(QWidget *target)
{
    if (m_target == target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (m_target)
        m_target->installEventFilter(this);
}

namespace {

// Where a popover of `size` goes along one side of the hole `cut`: its start, its end or its middle.
qreal alongX(const QRectF &cut, qreal w, TourAlign a)
{
    switch (a) {
    case TourAlign::Start:
        return cut.left();
    case TourAlign::End:
        return cut.right() - w;
    case TourAlign::Center:
        break;
    }
    return cut.center().x() - w / 2.0;
}

qreal alongY(const QRectF &cut, qreal h, TourAlign a)
{
    switch (a) {
    case TourAlign::Start:
        return cut.top();
    case TourAlign::End:
        return cut.bottom() - h;
    case TourAlign::Center:
        break;
    }
    return cut.center().y() - h / 2.0;
}

// The popover's place beside the hole inside an overlay of `area`, and the way its arrow points.
QPointF besideCut(const QRectF &cut, QSizeF size, QSizeF area, const TourStep &step, ArrowDir &dir)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal below = cut.bottom() + TourOverlay::kPopoverGap;
    const qreal above = cut.top() - TourOverlay::kPopoverGap - h;
    const bool fitsBelow = below + h <= area.height() - kEdge;
    const bool fitsAbove = above >= kEdge;
    TourSide side = step.side;
    // A popover that would leave the window goes to the opposite side when that one has room.
    if (side == TourSide::Below && !fitsBelow && fitsAbove)
        side = TourSide::Above;
    else if (side == TourSide::Above && !fitsAbove && fitsBelow)
        side = TourSide::Below;
    QPointF pos;
    switch (side) {
    case TourSide::Below:
        pos = QPointF(alongX(cut, w, step.align), below);
        dir = ArrowDir::Up;
        break;
    case TourSide::Above:
        pos = QPointF(alongX(cut, w, step.align), above);
        dir = ArrowDir::Down;
        break;
    case TourSide::Right:
    case TourSide::Center:
        pos = QPointF(cut.right() + TourOverlay::kPopoverGap, alongY(cut, h, step.align));
        dir = ArrowDir::Left;
        break;
    }
    pos.setX(qBound<qreal>(kEdge, pos.x(), qMax<qreal>(kEdge, area.width() - kEdge - w)));
    pos.setY(qBound<qreal>(kEdge, pos.y(), qMax<qreal>(kEdge, area.height() - kEdge - h)));
    return pos;
}

// The arrow's rectangle: it points at the control's middle, kept clear of the popover's rounded corners.
QRectF arrowRect(const QRectF &cut, QPointF pos, QSizeF size, ArrowDir dir)
{
    const qreal inset = TourPopover::kRadius + kArrowBase / 2.0;
    if (dir == ArrowDir::Left) {
        const qreal cy = qBound(pos.y() + inset, cut.center().y(), pos.y() + size.height() - inset);
        return QRectF(pos.x() - kArrowLength, cy - kArrowBase / 2.0, kArrowLength, kArrowBase);
    }
    const qreal cx = qBound(pos.x() + inset, cut.center().x(), pos.x() + size.width() - inset);
    const qreal y = dir == ArrowDir::Up ? pos.y() - kArrowLength : pos.y() + size.height();
    return QRectF(cx - kArrowBase / 2.0, y, kArrowBase, kArrowLength);
}

} // namespace

QRectF TourOverlay::highlightFor(QWidget *target) const
{
    if (!target)
        return {};
    QWidget *window = parentWidget();
    // A control scrolled out of sight is brought into view at once, before anything is measured.
    for (QWidget *w = target->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(target, 0, kHighlightMargin + 8);
    }
    const QRect r(target->mapTo(window, QPoint(0, 0)), target->size());
    const QMargins m = highlightMargins(target);
    return QRectF(r.adjusted(-m.left(), -m.top(), m.right(), m.bottom()));
}

QSize TourOverlay::fitPopover()
{
    const int w = qMin(TourPopover::kWidth, int(width() * 0.9));
    m_popover->setFixedWidth(w);
    int h = m_popover->heightForWidth(w);
    if (h <= 0)
        h = m_popover->sizeHint().height();
    m_popover->setFixedHeight(h);
    return { w, h };
}

void TourOverlay::place(bool animate)
{
    if (m_finished)
        return;
    const TourStep &step = m_steps.at(m_index);
    QWidget *target = findTarget(parentWidget(), step.target);
    const QRectF cut = highlightFor(target);
    watchTarget(target);
    const QSize size = fitPopover();

    QPointF pos((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    bool arrowShown = false;
    if (!cut.isNull()) {
        ArrowDir dir = ArrowDir::Up;
        pos = besideCut(cut, size, this->size(), step, dir);
        const QRectF a = arrowRect(cut, pos, size, dir);
        static_cast<TourArrow *>(m_arrow)->setDirection(dir);
        m_arrow->setGeometry(a.toAlignedRect());
        // Only when the popover really sits beside the hole does the arrow make sense.
        arrowShown = !(a.intersects(cut));
    }
    moveTo(cut, pos, arrowShown, animate);
}

void TourOverlay::moveTo(const QRectF &cut, QPointF pos, bool arrowShown, bool animate)
{
    m_anim->stop();
    const bool hadCut = !m_cut.isNull();
    m_cutFrom = (hadCut && !cut.isNull()) ? m_cut : cut;
    m_popFrom = m_popover->isVisible() ? QPointF(m_popover->pos()) : pos;
    m_cutTo = cut;
    m_popTo = pos;
    m_arrow->setVisible(false);
    m_arrow->setProperty("due", arrowShown);
    m_popover->show();
    m_arrow->raise();
    if (animate && isVisible()) {
        m_anim->start();
    } else {
        applyFrame(1.0);
    }
}

void TourOverlay::applyFrame(qreal progress)
{
    m_cut = lerp(m_cutFrom, m_cutTo, progress);
    if (m_cutTo.isNull())
        m_cut = QRectF();
    m_popover->move(lerp(m_popFrom, m_popTo, progress).toPoint());
    if (progress >= 1.0)
        m_arrow->setVisible(m_arrow->property("due").toBool());
    update();
}

bool TourOverlay::ownsWidget(const QObject *object) const
{
    auto *w = qobject_cast<const QWidget *>(object);
    return w && (w == this || isAncestorOf(w));
}

bool TourOverlay::event(QEvent *event)
{
    switch (event->type()) {
    // The dimmed window, the highlighted control included, ignores the pointer while the tour runs.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TourOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (m_finished)
        return QWidget::eventFilter(watched, event);
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place(false);
        return false;
    }
    if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (m_anim->state() != QAbstractAnimation::Running)
            place(false);
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window())
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (event->type() == QEvent::ShortcutOverride) {
                // Ours: no shortcut of the window may take it first.
                event->accept();
                return true;
            }
            if (key->key() == Qt::Key_Escape)
                finish();
            else if (key->key() == Qt::Key_Right)
                next();
            else
                prev();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Moving between and pressing the popover's buttons.
            return false;
        default:
            // Everything else would act on the page under the veil: the function keys would open
            // another place under the tour, a scanner burst would land in a field. The tour holds
            // the keyboard as it holds the pointer; it ends with Escape, "Пропустить" or "Готово".
            if (key->key() >= Qt::Key_Shift && key->key() <= Qt::Key_ScrollLock)
                return false; // bare modifier presses
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && !ownsWidget(widget)) {
        // Keyboard focus stays in the popover, so keys cannot reach controls under the dimming.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_finished && !ownsWidget(QApplication::focusWidget()))
                    m_popover->defaultFocus()->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    return false;
}

void TourOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    dim.addRect(QRectF(rect()));
    if (!m_cut.isNull()) {
        QPainterPath hole;
        hole.addRoundedRect(m_cut, kHighlightRadius, kHighlightRadius);
        dim = dim.subtracted(hole);
    }
    p.fillPath(dim, Theme::color(Token::TourVeil));
    if (m_popover->isVisible())
        Shadow::paintLarge(p, QRectF(m_popover->geometry()), TourPopover::kRadius);
}
