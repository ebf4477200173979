#include "gui/kit/popups/overlay.h"

#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/shadow.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

Q_LOGGING_CATEGORY(lcDialog, "qelbo.dialog")

Overlay::Overlay(QWidget *owner)
    : QWidget(owner ? owner->window() : nullptr)
    , m_owner(owner)
{
    setProperty("dialog", true);
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    m_panel->setProperty("ringHost", true);
    m_panel->setAttribute(Qt::WA_NoMousePropagation);
    m_panel->installEventFilter(this);
    m_enter = new QVariantAnimation(this);
    m_enter->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_enter, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &v) { setProgress(v.toReal()); });
    // Logged once it has arrived and takes input as it looks, so that the log tells what the user saw.
    connect(m_enter, &QVariantAnimation::finished, this, [this] {
        if (m_open)
            qCInfo(lcDialog).noquote() << "dialog shown:" << objectName();
    });
    if (owner)
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    connect(Theme::instance(), &Theme::changed, this, [this] {
        update();
        m_panel->update();
    });
}

Overlay::~Overlay()
{
    qApp->removeEventFilter(this);
    // Give the focus back to where it was before the layer opened, once the layer is really gone.
    if (QWidget *previous = m_previousFocus) {
        QTimer::singleShot(0, previous, [previous] {
            QWidget *focus = QApplication::focusWidget();
            if (previous->isVisible() && (!focus || !focus->isVisible()))
                previous->setFocus(Qt::OtherFocusReason);
        });
    }
}

bool Overlay::isSettled() const
{
    return m_open && m_enter->state() == QAbstractAnimation::Stopped && m_progress >= 1.0;
}

void Overlay::markAutofocus(QWidget *widget)
{
    widget->setProperty("autofocus", true);
}

QList<Overlay *> Overlay::openOverlays(QWidget *window)
{
    QList<Overlay *> list;
    if (!window)
        return list;
    for (QObject *child : window->children()) {
        if (auto *o = qobject_cast<Overlay *>(child); o && o->isOpen())
            list << o;
    }
    return list;
}

void Overlay::open()
{
    QWidget *window = m_owner ? m_owner->window() : parentWidget();
    if (window && parentWidget() != window)
        setParent(window);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    m_previousFocus = QApplication::focusWidget();
    m_open = true;
    m_presses = 0;
    m_refusedAt.reset();
    // Presses on the panel's controls are seen here before the controls get them.
    qApp->installEventFilter(this);
    relayout();
    show();
    raise();
    // Toasts stay readable above dialogs.
    if (QWidget *p = parentWidget()) {
        if (auto *host = p->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
            host->raise();
    }

    QWidget *target = nullptr;
    const auto all = m_panel->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->property("autofocus").toBool() && w->isVisibleTo(m_panel) && w->isEnabled()) {
            target = w;
            break;
        }
    }
    if (!target)
        target = defaultFocus();
    if (target)
        target->setFocus(Qt::OtherFocusReason);

    m_enter->stop();
    if (fadesIn()) {
        auto *fade = new QGraphicsOpacityEffect(m_panel);
        fade->setOpacity(0.0);
        m_panel->setGraphicsEffect(fade);
    }
    m_enter->setDuration(enterDuration());
    m_enter->setStartValue(0.0);
    m_enter->setEndValue(1.0);
    setProgress(0.0);
    m_enter->start();
}

QWidget *Overlay::defaultFocus() const
{
    const QList<QWidget *> list = focusables();
    return list.isEmpty() ? nullptr : list.first();
}

QList<QWidget *> Overlay::focusables() const
{
    QList<QWidget *> list;
    // The focus chain gives the tab order; only the widgets inside the panel count.
    QWidget *w = m_panel;
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == m_panel)
            break;
        if (!m_panel->isAncestorOf(w))
            continue;
        if (w->isVisibleTo(m_panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy())
            list << w;
    }
    return list;
}

bool Overlay::focusNextPrevChild(bool next)
{
    const QList<QWidget *> list = focusables();
    if (list.isEmpty())
        return true;
    QWidget *focus = QApplication::focusWidget();
    qsizetype i = list.indexOf(focus);
    if (i < 0) {
        // The focus sits in a proxy's inner widget or nowhere: start from the ends.
        for (qsizetype k = 0; k < list.size(); ++k) {
            if (focus && list.at(k)->isAncestorOf(focus)) {
                i = k;
                break;
            }
        }
    }
    qsizetype n = list.size();
    qsizetype j = i < 0 ? (next ? 0 : n - 1) : (next ? (i + 1) % n : (i - 1 + n) % n);
    list.at(j)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Overlay::relayout()
{
    if (QWidget *p = parentWidget())
        setGeometry(p->rect());
    QRect g = panelGeometry();
    g.translate(enterOffset(m_progress));
    m_panel->setGeometry(g);
    update();
}

QPoint Overlay::enterOffset(qreal) const
{
    return {};
}

bool Overlay::fadesIn() const
{
    return false;
}

void Overlay::paintPanel(QPainter &p, const QRectF &rect) const
{
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::color(Token::Border), 1));
    p.setBrush(Theme::color(Token::Surface));
    p.drawRoundedRect(r, panelRadius(), panelRadius());
}

void Overlay::setProgress(qreal progress)
{
    m_progress = progress;
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_panel->graphicsEffect())) {
        // The effect renders the panel through an offscreen copy; drop it once fully shown.
        if (progress >= 1.0)
            m_panel->setGraphicsEffect(nullptr);
        else
            fade->setOpacity(progress);
    }
    relayout();
    update();
}

void Overlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(m_progress);
    p.fillRect(rect(), Theme::color(dimToken()));
    p.setRenderHint(QPainter::Antialiasing);
    Shadow::paintLarge(p, QRectF(m_panel->geometry()), panelRadius());
}

bool Overlay::takesPress(QMouseEvent *event)
{
    // Qt turns the second press of a quick pair into a double click. A double click that is the
    // first press this layer sees began with a click on what lay here before the layer opened (a
    // double click on "Провести продажу" that opened a question): it answers nothing, and neither
    // does a further press of the same quick series.
    const quint64 at = event->timestamp();
    const quint64 interval = quint64(qMax(QApplication::doubleClickInterval(), 0));
    const bool sameSeries = m_refusedAt && at >= *m_refusedAt && at - *m_refusedAt < interval;
    if (sameSeries || (event->type() == QEvent::MouseButtonDblClick && m_presses == 0)) {
        if (!sameSeries)
            qCInfo(lcDialog).noquote()
                << "dialog" << objectName() << "ignored a press begun before it opened";
        m_refusedAt = at;
        return false;
    }
    ++m_presses;
    return true;
}

void Overlay::mousePressEvent(QMouseEvent *event)
{
    // Presses on the panel are stopped by the panel; what reaches here landed on the dimmed area.
    event->accept();
    Q_EMIT closeRequested();
}

void Overlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Taken (the event filter let it through): the first click already asked to close.
    event->accept();
}

void Overlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_open && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return !takesPress(static_cast<QMouseEvent *>(event));
        return false;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    else if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { relayout(); });
    else if (watched == m_panel && event->type() == QEvent::Paint) {
        QPainter p(m_panel);
        p.setRenderHint(QPainter::Antialiasing);
        paintPanel(p, QRectF(m_panel->rect()));
        return false;
    }
    return QWidget::eventFilter(watched, event);
}
