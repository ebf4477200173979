/*
 * Shows a panel next to its anchor, as a child of the anchor's window, with a separate shadow
 * widget that fades in along with it. open() places both and installs this object as event filter
 * on the application and the window. While open, the filter closes the panel on an outside press
 * or Escape and places it anew when the window or the content changes size. close() takes the
 * filters off again; m_open keeps them from being installed twice and closed() from being emitted
 * twice.
 */
#include "gui/kit/popups/popover.h"

#include "gui/kit/style/shadow.h"
#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kShadowRoom = 44; // blur plus offset of the large shadow

// Paints the popover's shadow behind it, beyond its edges, without taking any clicks.
class PopoverShadow : public QWidget {
public:
    explicit PopoverShadow(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    qreal opacity = 1.0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(opacity);
        // The widget reaches 44 px beyond the popover on each side; the inset gives back the
        // popover's own outline.
        Shadow::paintLarge(
            p, QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom), Theme::radius);
    }
};

} // namespace

Popover::Popover(QWidget *anchor)
    : QWidget(anchor ? anchor->window() : nullptr)
    , m_anchor(anchor)
{
    setProperty("dialog", true);
    setProperty("ringHost", true);
    setAttribute(Qt::WA_NoMousePropagation);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(0);
    // A sibling rather than a child, because a child would be clipped to the popover's own
    // rectangle.
    m_shadow = new PopoverShadow(parentWidget());
    m_shadow->hide();
    hide();
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(120);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect())) {
            // Once fully shown the effect is dropped, which also deletes it, and the panel paints
            // directly again.
            if (t >= 1.0)
                setGraphicsEffect(nullptr);
            else
                effect->setOpacity(t);
        }
        if (m_shadow) {
            static_cast<PopoverShadow *>(m_shadow.data())->opacity = t;
            m_shadow->update();
        }
    });
    if (anchor)
        connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

Popover::~Popover()
{
    qApp->removeEventFilter(this);
    // The shadow belongs to the window, so it would not go away with the popover by itself.
    delete m_shadow;
}

void Popover::setPlacement(int gap, Align align)
{
    m_gap = gap;
    m_align = align;
}

void Popover::open()
{
    if (!m_anchor)
        return;
    QWidget *window = m_anchor->window();
    // The anchor may have moved to another window since construction. setParent() hides a widget,
    // so this has to come before the show() calls.
    if (parentWidget() != window) {
        setParent(window);
        if (m_shadow)
            m_shadow->setParent(window);
    }
    // Calling open() again while open skips the filters but still repositions, restarts the fade
    // and emits opened().
    if (!m_open) {
        m_open = true;
        qApp->installEventFilter(this);
        window->installEventFilter(this);
    }
    reposition();
    // The shadow is raised before the panel, so that it ends up just beneath it.
    if (m_shadow) {
        m_shadow->show();
        m_shadow->raise();
    }
    show();
    raise();
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    m_fade->stop();
    m_fade->start();
    Q_EMIT opened();
}

void Popover::close()
{
    if (!m_open)
        return;
    // Cleared first, so that a close() reached from hide() or from a closed() handler returns at
    // once.
    m_open = false;
    qApp->removeEventFilter(this);
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    m_fade->stop();
    setGraphicsEffect(nullptr);
    hide();
    if (m_shadow)
        m_shadow->hide();
    Q_EMIT closed();
}

void Popover::reposition()
{
    if (!m_anchor || !parentWidget())
        return;
    QWidget *window = parentWidget();
    const QRect a(m_anchor->mapTo(window, QPoint(0, 0)), m_anchor->size());
    adjustSize();
    QSize s = sizeHint();
    int w = qMax(s.width(), m_minWidth);
    if (m_matchAnchor)
        w = qMax(w, a.width());
    // The window has the last word over the minimum and anchor widths, leaving 8 px at each side.
    w = qMin(w, window->width() - 16);

    const int below = window->height() - a.bottom() - m_gap - 8;
    const int above = a.top() - m_gap - 8;
    int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : s.height();
    if (m_maxHeight > 0)
        h = qMin(h, m_maxHeight);
    // Goes above only when the panel does not fit below and there is more room above. In a window
    // 600 high, with an anchor at top 500, height 30 and gap 4, below is 59 and above 488: a
    // height of 200 goes above at y = 296, while 40 stays below.
    const bool placeAbove = h > below && above > below;
    h = qMin(h, placeAbove ? above : below);
    // Keeps a sliver visible even when neither side has room.
    h = qMax(h, 24);

    // End alignment makes the right edges meet: an anchor from 700, 100 wide, and a 240 px panel
    // give 799 + 1 - 240 = 560. The next line then shifts the panel back inside the window if
    // needed.
    int x = m_align == Align::Start ? a.left() : a.right() + 1 - w;
    x = qBound(8, x, qMax(8, window->width() - w - 8));
    const int y = placeAbove ? a.top() - m_gap - h : a.bottom() + 1 + m_gap;
    setGeometry(x, y, w, h);
    if (m_shadow)
        m_shadow->setGeometry(geometry().adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
}

bool Popover::contains(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
        // A popover opened from a control in this one is a child of the window, not of this panel,
        // so the search continues from its anchor. A press in the nested one therefore does not
        // close this one.
        if (auto *other = qobject_cast<const Popover *>(w); other && other != this)
            return other->anchor() && contains(other->anchor());
    }
    return false;
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::color(Token::Border), 1));
    p.setBrush(Theme::color(Token::Surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_open)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == window()) {
            // A press on the anchor is left alone: if its click toggles the popover, closing here
            // would make that click open it again.
            const bool onAnchor = m_anchor && (w == m_anchor || m_anchor->isAncestorOf(w));
            if (!contains(w) && !onAnchor)
                // After this press is delivered, so that the press still reaches its target.
                QTimer::singleShot(0, this, &Popover::close);
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *focus = QApplication::focusWidget();
        const bool ours = focus
            && (contains(focus) || (m_anchor && (focus == m_anchor || m_anchor->isAncestorOf(focus))));
        // An ignored key press travels up the parents and the application filter sees it at each
        // one; only its delivery to the focused widget counts.
        if (key->key() == Qt::Key_Escape && ours && watched == focus) {
            close();
            // focus was read before close(), since hiding the panel can move the focus. It returns
            // to the anchor only if it was inside the panel.
            if (m_anchor && !m_anchor->hasFocus() && focus && contains(focus))
                m_anchor->setFocus(Qt::OtherFocusReason);
            return true;
        }
        break;
    }
    case QEvent::Resize:
        if (watched == parentWidget())
            reposition();
        break;
    case QEvent::LayoutRequest:
        // Content shown or hidden while open ("Убрать скидку" once there is a discount): the panel
        // takes its new height, or the layout squeezes everything into the old one. Seen here through
        // the application filter installed while open.
        if (watched == this)
            QTimer::singleShot(0, this, [this] {
                // The popover may have been closed before the timer fires.
                if (m_open)
                    reposition();
            });
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
