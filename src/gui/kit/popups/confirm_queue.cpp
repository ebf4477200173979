/*
 * Puts yes/no questions to the user one at a time per window. confirm() finds or creates the
 * window's queue, ask() stores the question, and showNext() turns the first waiting one into a
 * modal whose buttons and close request all end in answer(). That clears the open question, runs
 * its callback and moves on to the next. m_open decides whether a question is pending; m_dialog
 * only tracks its widget.
 */
#include "gui/kit/popups/confirm_queue.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/modal.h"

#include <QTimer>

namespace {
std::optional<bool> g_nextAnswer;
} // namespace

// Gives nullptr only for a null widget; confirm() then asks nothing and the callback never runs.
ConfirmQueue *ConfirmQueue::forWindow(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    if (auto *queue = window->findChild<ConfirmQueue *>(QString(), Qt::FindDirectChildrenOnly))
        return queue;
    return new ConfirmQueue(window);
}

void confirm(QWidget *from, const QString &text, ConfirmQueue::Callback callback)
{
    if (ConfirmQueue *queue = ConfirmQueue::forWindow(from))
        queue->ask(from, text, std::move(callback));
}

Modal *ConfirmQueue::openDialog() const
{
    return m_dialog.data();
}

void ConfirmQueue::withdraw(QWidget *from)
{
    // Waiting questions go first: answer() below ends in showNext(), which could otherwise bring
    // up another one from this same widget.
    m_waiting.removeIf([from](const Question &q) { return q.from == from; });
    if (m_open && m_open->from == from) {
        // With no callback, answer() closes the dialog and moves on without reporting anything.
        m_open->callback = nullptr;
        answer(false);
    }
}

void ConfirmQueue::setNextAnswerForTesting(std::optional<bool> answer)
{
    g_nextAnswer = answer;
}

ConfirmQueue::ConfirmQueue(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("confirmQueue"));
}

void ConfirmQueue::ask(QWidget *from, const QString &text, Callback callback)
{
    if (g_nextAnswer) {
        const bool answer = *g_nextAnswer;
        g_nextAnswer.reset();
        QPointer<QWidget> guard(from);
        // Later, as a real answer would come: never inside the caller's own call.
        QTimer::singleShot(0, this, [guard, answer, callback = std::move(callback)] {
            if (guard)
                callback(answer);
        });
        return;
    }
    m_waiting.enqueue(Question { from, text, std::move(callback) });
    if (!m_open)
        showNext();
}

void ConfirmQueue::showNext()
{
    // Questions whose asking widget was destroyed while they waited are skipped without a dialog.
    while (!m_waiting.isEmpty() && !m_waiting.head().from)
        m_waiting.dequeue();
    if (m_waiting.isEmpty() || !m_window)
        return;
    m_open = m_waiting.dequeue();

    auto *dialog = new Modal(m_window, texts::common::attention());
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setBodyText(m_open->text);
    auto *cancel = new Button(Button::Variant::Secondary, texts::common::cancel());
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto *proceed = new Button(Button::Variant::Primary, texts::common::continue_());
    proceed->setObjectName(QStringLiteral("confirmContinue"));
    Overlay::markAutofocus(proceed);
    dialog->addAction(cancel);
    dialog->addAction(proceed);
    connect(cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(proceed, &QPushButton::clicked, this, [this] { answer(true); });
    connect(dialog, &Overlay::closeRequested, this, [this] { answer(false); });
    m_dialog = dialog;
    dialog->open();
}

void ConfirmQueue::answer(bool yes)
{
    if (!m_open)
        return;
    // Moved out and reset before the callback runs, so that an ask() made inside it finds nothing
    // open and can show a dialog at once.
    Question q = std::move(*m_open);
    m_open.reset();
    if (m_dialog) {
        m_dialog->hide();
        // Not deleted directly, since this usually runs inside a signal of the dialog or one of
        // its buttons.
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
    if (q.from && q.callback)
        q.callback(yes);
    // The callback may have asked again; otherwise the next waiting question comes up.
    if (!m_open)
        showNext();
}
