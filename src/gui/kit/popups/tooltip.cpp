/*
 * Shows a text bubble for a trigger widget by watching the trigger's events. Pointer entry starts
 * m_delay, keyboard focus shows the bubble at once, and both paths go through showWatched(), which
 * starts m_watch to close the bubble when neither pointer nor focus is left. A direct showNow()
 * does not start that watch, so its caller has to call hideNow(). The Tooltip is a child of the
 * trigger, while the bubble is a child of the window so that it can extend beyond the trigger.
 */
#include "gui/kit/popups/tooltip.h"

#include "gui/kit/style/theme.h"

#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace {

// The bubble: text colour as background, surface colour as text.
class TooltipBubble : public QLabel {
public:
    explicit TooltipBubble(QWidget *parent)
        : QLabel(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(Theme::smallFont());
        setContentsMargins(8, 4, 8, 4);
        setWordWrap(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Token::Text));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(Theme::color(Token::Surface));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

} // namespace

Tooltip *Tooltip::attach(QWidget *trigger, const QString &text)
{
    // Reusing the existing object keeps a second event filter, and with it a second bubble, off
    // the same trigger.
    if (Tooltip *existing = of(trigger)) {
        existing->setText(text);
        return existing;
    }
    return new Tooltip(trigger, text);
}

Tooltip *Tooltip::of(QWidget *trigger)
{
    return trigger ? trigger->findChild<Tooltip *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Tooltip::Tooltip(QWidget *trigger, const QString &text)
    : QObject(trigger)
    , m_trigger(trigger)
    , m_text(text)
{
    setObjectName(QStringLiteral("tooltip"));
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // The trigger may have been hidden or moved during the delay, so the condition is checked
        // again.
        if (isWanted())
            showWatched();
    });
    m_watch.setInterval(250);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        if (!isWanted())
            hideNow();
    });
    trigger->setAttribute(Qt::WA_Hover);
    trigger->installEventFilter(this);
    if (trigger->accessibleDescription().isEmpty())
        trigger->setAccessibleDescription(text);
}

Tooltip::~Tooltip()
{
    // The bubble's parent is the window, so it would outlive the trigger. If the window has
    // already deleted it, the QPointer is null and this does nothing.
    delete m_bubble;
}

void Tooltip::setText(const QString &text)
{
    m_text = text;
    if (text.isEmpty())
        hideNow();
    else if (isShown())
        showNow();
}

bool Tooltip::isShown() const
{
    return m_bubble && m_bubble->isVisible();
}

void Tooltip::showNow()
{
    if (!m_trigger || m_text.isEmpty() || !m_trigger->isVisible())
        return;
    QWidget *window = m_trigger->window();
    // The trigger may have been moved to another window since the bubble was made.
    if (!m_bubble || m_bubble->parentWidget() != window) {
        delete m_bubble;
        m_bubble = new TooltipBubble(window);
    }
    m_bubble->setText(m_text);
    m_bubble->adjustSize();
    // Above the trigger, 6 px away; below when there is no room above.
    const QRect a(m_trigger->mapTo(window, QPoint(0, 0)), m_trigger->size());
    const QSize s = m_bubble->sizeHint();
    int x = a.center().x() - s.width() / 2;
    // Keeps 4 px to the window's sides: a trigger centred at 20 with a 100 px bubble gives -30,
    // which becomes 4. The inner qMax keeps the upper limit from falling below the lower one when
    // the bubble is wider than the window.
    x = qBound(4, x, qMax(4, window->width() - s.width() - 4));
    int y = a.top() - 6 - s.height();
    if (y < 4)
        y = a.bottom() + 1 + 6;
    m_bubble->setGeometry(x, y, s.width(), s.height());
    m_bubble->show();
    m_bubble->raise();
}

void Tooltip::showWatched()
{
    showNow();
    // showNow() may have declined, for instance for an empty text, and then there is nothing to
    // watch.
    if (isShown())
        m_watch.start();
}

bool Tooltip::isWanted() const
{
    if (!m_trigger || !m_trigger->isVisible())
        return false;
    if (m_trigger->hasFocus())
        return true;
    // Compares the real cursor position, so the answer is right even when the trigger moved and no
    // Leave event came.
    return m_trigger->rect().contains(m_trigger->mapFromGlobal(QCursor::pos()));
}

void Tooltip::hideNow()
{
    // Also cancels a bubble still waiting for its delay, as when the trigger is clicked before the
    // 300 ms are over.
    m_delay.stop();
    m_watch.stop();
    if (m_bubble)
        m_bubble->hide();
}

bool Tooltip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_trigger) {
        switch (event->type()) {
        case QEvent::Enter:
            m_delay.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            hideNow();
            break;
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus from a click or from the window being activated again is not a request for the
            // tooltip.
            if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason)
                showWatched();
            break;
        }
        case QEvent::FocusOut:
            hideNow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
