/*
 * Keeps one stack of toast cards per window, in a child widget laid over the window's bottom edge.
 * post() adds a card, a card's expired signal leads to remove(), and the pointer entering or
 * leaving goes through setExpanded(); relayout() then decides which cards are visible and where
 * they go. m_toasts runs from oldest to newest, and both the visible range and the stacking order
 * depend on that. m_expanded also tells post() whether a new card has to start paused.
 */
#include "gui/kit/popups/toast_host.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QRegion>

Q_LOGGING_CATEGORY(lcToast, "qelbo.toast")

namespace {
constexpr int kBottom = 24; // from the window's bottom edge to the front card
constexpr int kPeek = 10; // how much of each card behind the front one shows above it
constexpr int kGap = 8; // between cards when the stack is spread
} // namespace

ToastHost *ToastHost::forWindow(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    // The window's child list is the only record of its host, so the host must stay a direct child
    // of the window.
    if (auto *host = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new ToastHost(window);
}

void ToastHost::notify(QWidget *widget, const QString &text, NotifyLevel level)
{
    if (ToastHost *host = forWindow(widget))
        host->post(text, level);
}

void notify(QWidget *from, const QString &text, NotifyLevel level)
{
    ToastHost::notify(from, text, level);
}

ToastHost::ToastHost(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("toastHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    window->installEventFilter(this);
    QWidget::hide();
}

QList<Toast *> ToastHost::toasts() const
{
    QList<Toast *> list;
    for (const QPointer<Toast> &t : m_toasts) {
        // An entry turns null when its toast is destroyed without passing through remove(), so
        // callers get live cards only.
        if (t)
            list << t;
    }
    return list;
}

void ToastHost::post(const QString &text, NotifyLevel level)
{
    // What the user was told, in the log too: a support request then shows what the screen said.
    static const char *const levelNames[] = { "info", "warn", "error" };
    qCInfo(lcToast).noquote().nospace() << "toast " << levelNames[int(level)] << ": " << text;
    auto *toast = new Toast(text, level, lifetimeMs, this);
    connect(toast, &Toast::expired, this, &ToastHost::remove);
    m_toasts << toast;
    // The pointer is already on the stack, so no enter event will come to pause this card;
    // setExpanded(false) resumes it with the others.
    if (m_expanded)
        toast->pause();
    relayout();
    QWidget::show();
    raise();
}

void ToastHost::remove(Toast *toast)
{
    m_toasts.removeAll(toast);
    toast->hide();
    // The call comes from inside the toast's own expired signal, so the toast must outlive this
    // function.
    toast->deleteLater();
    if (toasts().isEmpty()) {
        // Left at true, this would make post() pause the next toast although nobody is pointing at
        // it.
        m_expanded = false;
        QWidget::hide();
        return;
    }
    relayout();
}

void ToastHost::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    const QList<Toast *> all = toasts();
    const qsizetype firstVisible = qMax<qsizetype>(0, all.size() - maxVisible);
    // Only the visible cards are touched: with five toasts firstVisible is 2, and cards 0 and 1
    // keep counting.
    for (qsizetype i = firstVisible; i < all.size(); ++i) {
        if (expanded)
            all.at(i)->pause();
        else
            all.at(i)->resume();
    }
    relayout();
}

void ToastHost::relayout(bool animate)
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const QList<Toast *> all = toasts();
    const qsizetype firstVisible = qMax<qsizetype>(0, all.size() - maxVisible);
    QList<Toast *> shown = all.mid(firstVisible);
    for (qsizetype i = 0; i < firstVisible; ++i) {
        // Out of sight, but its time keeps running.
        all.at(i)->hide();
        // A card pushed out while the stack is spread was paused when visible; without this it
        // would never end. For a running card resume() does nothing.
        all.at(i)->resume();
    }
    if (shown.isEmpty())
        return;

    // Target rectangles in host coordinates, computed from the bottom (the newest) upwards.
    const int fullWidth = Toast::cardWidth + 2 * Toast::margin;
    QList<QRect> targets(shown.size());
    int height = 0;
    const int frontHeight = shown.last()->naturalHeight();
    if (m_expanded) {
        for (qsizetype k = shown.size() - 1; k >= 0; --k) {
            // Heights include the shadow margins, which overlap between neighbours so that only
            // kGap separates the cards. Three toasts of 58 px get tops at -58, -108 and -158; the
            // loop ends with height 150, and the line after it adds back 8 to reach 158.
            const int h = shown.at(k)->naturalHeight();
            targets[k] = QRect(0, -height - h, fullWidth, h);
            height += h - Toast::margin * 2 + kGap;
        }
        height += Toast::margin * 2 - kGap;
    } else {
        for (qsizetype k = shown.size() - 1; k >= 0; --k) {
            const int depth = int(shown.size() - 1 - k);
            // Each step back is 5% narrower and 10 px higher, and takes the front card's height so
            // that a taller one does not stick out. At depth 2 the width is 320 + 16 = 336 and the
            // left edge (372 - 336) / 2 = 18.
            const int w = qRound(Toast::cardWidth * (1.0 - 0.05 * depth)) + 2 * Toast::margin;
            targets[k] = QRect((fullWidth - w) / 2, -frontHeight - depth * kPeek, w, frontHeight);
        }
        height = frontHeight + int(shown.size() - 1) * kPeek;
    }
    const int hostHeight = height;
    const int x = (window->width() - fullWidth) / 2;
    // The bottom margin is added back so that kBottom is measured to the card, not to its shadow:
    // in a window 800 px high a 58 px host starts at 726, and its card ends at 776.
    const int y
        = clearOfMarked(window, x, window->height() - kBottom + Toast::margin - hostHeight, hostHeight);
    setGeometry(x, y, fullWidth, hostHeight);

    QRegion mask;
    for (qsizetype k = 0; k < shown.size(); ++k) {
        Toast *t = shown.at(k);
        QRect target = targets.at(k).translated(0, hostHeight);
        // Mouse events outside the mask go to the widgets underneath, so the empty parts of the
        // host's rectangle do not block the window.
        mask += target.adjusted(Toast::margin, Toast::margin, -Toast::margin, -Toast::margin);
        // Cards behind the front one keep their own width when spread; collapsed they narrow.
        t->setFixedWidth(target.width());
        const bool wasHidden = t->isHidden();
        if (wasHidden || !animate) {
            t->setGeometry(wasHidden ? target.translated(0, 16) : target);
            t->show();
        }
        if (animate) {
            // With no start value the animation runs from wherever the card is now, so a relayout
            // in mid-move does not make it jump.
            auto *anim = new QPropertyAnimation(t, "geometry", t);
            anim->setDuration(200);
            anim->setEasingCurve(QEasingCurve::OutCubic);
            anim->setEndValue(target);
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        }
        // Going from oldest to newest, the last one raised is the newest, which ends up in front.
        t->raise();
    }
    setMask(mask);
}

int ToastHost::clearOfMarked(QWidget *window, int x, int y, int hostHeight)
{
    // Cards only: the host's margins are shadow and may overlap.
    const int fullWidth = Toast::cardWidth + 2 * Toast::margin;
    const QRect cards
        = QRect(x, y, fullWidth, hostHeight).adjusted(Toast::margin, Toast::margin, -Toast::margin, 0);
    int top = y;
    const auto all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->property(kKeepClear).toBool() || !w->isVisible())
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        // No test for widgets below the stack is needed, because qMin keeps y for them. With y =
        // 726 and a host of 58 px, a marked widget at 740 gives 682: the card then ends at 732, 8
        // px above it.
        if (r.left() < cards.right() && r.right() > cards.left() && r.bottom() > cards.top())
            top = qMin(top, r.top() - kGap - hostHeight + Toast::margin);
    }
    return top;
}

void ToastHost::enterEvent(QEnterEvent *event)
{
    setExpanded(true);
    QWidget::enterEvent(event);
}

void ToastHost::leaveEvent(QEvent *event)
{
    setExpanded(false);
    QWidget::leaveEvent(event);
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    // Not animated, so the stack keeps up with the window's edge while it is being dragged.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !toasts().isEmpty())
        relayout(false);
    return QWidget::eventFilter(watched, event);
}
