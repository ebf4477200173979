#include "gui/kit/style/focus_ring.h"

#include "gui/kit/style/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

FocusRing *FocusRing::attach(QWidget *target, Kind kind, int radius, QWidget *focusSource)
{
    return new FocusRing(target, kind, radius, focusSource ? focusSource : target);
}

FocusRing::FocusRing(QWidget *target, Kind kind, int radius, QWidget *focusSource)
    : QWidget(target->parentWidget())
    , m_target(target)
    , m_source(focusSource)
    , m_kind(kind)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
    if (focusSource != target)
        focusSource->installEventFilter(this);
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    rehost();
}

QWidget *FocusRing::hostFor(QWidget *target)
{
    QWidget *w = target->parentWidget();
    while (w) {
        if (w->isWindow() || w->property("ringHost").toBool())
            return w;
        QWidget *parent = w->parentWidget();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent ? parent->parentWidget() : nullptr);
            area && parent == area->viewport())
            return w;
        w = parent;
    }
    return nullptr;
}

void FocusRing::rehost()
{
    for (const QPointer<QWidget> &w : std::as_const(m_chain)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_chain.clear();
    if (!m_target)
        return;
    QWidget *host = hostFor(m_target);
    if (parentWidget() != host && host) {
        setParent(host);
        hide();
    }
    // The host is watched too: it may itself be put into a bigger window later.
    for (QWidget *w = m_target->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_chain << w;
        if (w == host)
            break;
    }
}

void FocusRing::setRadius(int radius)
{
    m_radius = radius;
    update();
}

void FocusRing::setForced(bool forced)
{
    m_forced = forced;
    refresh();
}

int FocusRing::margin() const
{
    return m_kind == Kind::Outline ? 4 : 3;
}

void FocusRing::follow()
{
    if (!m_target)
        return;
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int m = margin();
    const QRect r(m_target->mapTo(host, QPoint(0, 0)), m_target->size());
    setGeometry(r.adjusted(-m, -m, m, m));
}

void FocusRing::refresh()
{
    const bool want = m_target && m_target->isVisible() && parentWidget() && parentWidget() != m_target
        && (m_focused || m_forced);
    if (want) {
        // Showing lays out the ancestors first (a screen just put into the page area), and that moves
        // the target while this ring does not count as visible yet: the place is taken once shown.
        show();
        follow();
        raise();
        update();
    } else {
        hide();
    }
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_source) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Only focus the user moved with the keyboard shows the outline, as on the platform: a
            // click or the program handing the focus over (a dialog opening, the tour ending) show
            // none. The window coming back to the front restores what it had.
            if (reason == Qt::ActiveWindowFocusReason)
                m_focused = m_kind == Kind::Soft || m_keyboardBeforeDeactivation;
            else
                m_focused = m_kind == Kind::Soft || reason == Qt::TabFocusReason
                    || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
            refresh();
        }
        break;
    case QEvent::FocusOut:
        if (watched == m_source) {
            m_keyboardBeforeDeactivation
                = m_focused && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
            m_focused = false;
            refresh();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Not hidden rather than visible: a ring being shown, or one in a host that is hidden for the
        // moment, must still follow, or it stays where the control was before the layout ran.
        if (!isHidden())
            follow();
        break;
    case QEvent::ParentChange:
        // The target or one of its ancestors moved to another parent: find the host again.
        rehost();
        refresh();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_target)
            refresh();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    if (m_kind == Kind::Outline) {
        // Line centred 3 px outside the control: 2 px gap, 2 px stroke.
        QPen pen(Theme::color(Token::Accent), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF r = outer.adjusted(1, 1, -1, -1);
        p.drawRoundedRect(r, m_radius + 3, m_radius + 3);
    } else {
        QPainterPath ring;
        ring.addRoundedRect(outer, m_radius + 3, m_radius + 3);
        QPainterPath inner;
        inner.addRoundedRect(outer.adjusted(3, 3, -3, -3), m_radius, m_radius);
        p.fillPath(ring.subtracted(inner), Theme::color(Token::AccentSoft));
    }
}
