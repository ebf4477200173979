#include "gui/scanning/scan_listener.h"

#include "core/base/texts.h"
#include "gui/kit/popups/dialog_layer.h"
#include "gui/kit/popups/toast_host.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool carries(const QWidget *widget, const char *property)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(property).toBool())
            return true;
    }
    return false;
}

template <typename T> bool inside(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const T *>(w))
            return true;
    }
    return false;
}

class SinkHolder : public QObject {
public:
    SinkHolder(QWidget *widget, ScanListener::CodeSink handler)
        : QObject(widget)
        , sink(std::move(handler))
    { }
    ScanListener::CodeSink sink;
};

SinkHolder *sinkOf(const QWidget *widget)
{
    // The holder has no meta-object of its own, so a typed child search would take any child.
    for (QObject *child : widget->children()) {
        if (auto *holder = dynamic_cast<SinkHolder *>(child))
            return holder;
    }
    return nullptr;
}

// Every listener alive, so that one of last resort can see whether another listens.
QList<ScanListener *> &liveListeners()
{
    static QList<ScanListener *> all;
    return all;
}

// The field whose text a key press changes: the box itself, or the box inside a spin box.
QLineEdit *editedField(QWidget *target)
{
    if (auto *field = qobject_cast<QLineEdit *>(target))
        return field;
    if (qobject_cast<QAbstractSpinBox *>(target))
        return target->findChild<QLineEdit *>();
    return nullptr;
}

// The widget a key press delivered to a window is headed for, the way the window hands it on.
QWidget *keyTarget(QWindow *window)
{
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return qobject_cast<QWidget *>(window->focusObject());
}

} // namespace

ScanListener::ScanListener(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    qApp->installEventFilter(this);
    liveListeners().append(this);
}

ScanListener::~ScanListener()
{
    qApp->removeEventFilter(this);
    liveListeners().removeOne(this);
}

void ScanListener::setCodeSink(QWidget *widget, CodeSink sink)
{
    delete sinkOf(widget);
    if (sink)
        new SinkHolder(widget, std::move(sink));
}

bool ScanListener::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyRelease) {
        // A release comes after its press has been handed around completely.
        m_seen = nullptr;
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    // A press that reaches a window is passed on to the focused widget, and an ignored press travels
    // up through the parents: the same press passes here several times, and only its first pass
    // counts. Presses sent straight to a widget (as tests do) have no window pass.
    QWidget *target = nullptr;
    if (watched->isWindowType()) {
        target = keyTarget(static_cast<QWindow *>(watched));
    } else if (watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // A press the target ignores (a button takes no digits) climbs through its parents.
        if (event == m_seen && m_seenTarget
            && (widget == m_seenTarget || widget->isAncestorOf(m_seenTarget)
                || m_seenTarget->isAncestorOf(widget)))
            return false;
        target = widget;
    }
    if (!target)
        return false;

    if (type == QEvent::ShortcutOverride) {
        // A scanner's Enter must not fire a window shortcut either: claiming the key for the widget
        // keeps the shortcut quiet, and the press that follows is then cancelled below.
        if (isEnter(key) && m_burst.isScan() && !isIgnored(target)) {
            ScanBurst probe = m_burst;
            if (!probe.advance(*key) && probe.isScan())
                key->accept();
        }
        return false;
    }

    m_seen = event;
    m_seenTarget = target;
    m_seenViaWindow = watched->isWindowType();
    return handleKeyPress(target, key);
}

bool ScanListener::listensIn(const QWidget *window) const
{
    return m_owner && m_owner->isVisible() && m_owner->window() == window;
}

bool ScanListener::isIgnored(QWidget *target) const
{
    if (!listensIn(target->window()))
        return true;
    if (m_fallback) {
        const QList<ScanListener *> &all = liveListeners();
        if (std::any_of(all.cbegin(), all.cend(),
                [&](const ScanListener *l) { return !l->m_fallback && l->listensIn(target->window()); }))
            return true;
    }
    if (QApplication::activePopupWidget())
        return true; // an open selection list, completer or menu has the keys
    if (carries(target, "scanField"))
        return true;
    if (inside<QDialog>(target) || inside<QTextEdit>(target) || inside<QPlainTextEdit>(target))
        return true;
    const QLineEdit *field = editedField(target);
    return field && field->echoMode() != QLineEdit::Normal && !carries(field, "scanGuarded");
}

bool ScanListener::handleKeyPress(QWidget *target, QKeyEvent *event)
{
    if (isIgnored(target))
        return false;

    if (m_burst.advance(*event)) {
        m_field = editedField(target);
        m_fieldText = m_field ? m_field->text() : QString();
        m_fieldCursor = m_field ? m_field->cursorPosition() : 0;
        auto *choice = qobject_cast<QComboBox *>(target);
        m_choice = choice && !choice->isEditable() ? choice : nullptr;
        m_choiceIndex = m_choice ? m_choice->currentIndex() : -1;
    }

    if (!isEnter(event)) {
        m_burst.append(*event);
        return false;
    }

    const bool scan = m_burst.isScan();
    const QString code = m_burst.code();
    m_burst.clear();
    if (!scan)
        return false;
    event->accept();
    restoreTarget();
    deliver(code, target);
    return true;
}

void ScanListener::deliver(const QString &code, QWidget *target)
{
    QWidget *layer = dialogLayer(target);
    if (!layer || (m_owner && (layer == m_owner || layer->isAncestorOf(m_owner)))) {
        Q_EMIT codeScanned(code);
        return;
    }
    QLineEdit *field = editedField(target);
    if (field && carries(field, "codeField")) {
        // Typed in, so that the form bound to the box sees the code as if it had been entered.
        field->selectAll();
        field->insert(code);
        return;
    }
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (SinkHolder *holder = sinkOf(w)) {
            holder->sink(code);
            return;
        }
        if (w == layer)
            break;
    }
    notify(layer, texts::scanGuard::codeNotTaken(), NotifyLevel::Warn);
}

void ScanListener::restoreTarget()
{
    if (m_field && m_field->text() != m_fieldText) {
        // Replaced the way typing would, so that whatever listens to the field's edits (a quantity
        // bound to a cart line) follows it back.
        m_field->selectAll();
        m_field->insert(m_fieldText);
        m_field->setCursorPosition(qMin(m_fieldCursor, int(m_fieldText.size())));
    }
    // A closed list picks entries by the characters typed at it; put back the entry it showed.
    if (m_choice && m_choice->currentIndex() != m_choiceIndex) {
        m_choice->setCurrentIndex(m_choiceIndex);
        Q_EMIT m_choice->activated(m_choiceIndex);
    }
    m_field = nullptr;
    m_choice = nullptr;
}
