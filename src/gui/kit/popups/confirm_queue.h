#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QWidget>

#include <functional>
#include <optional>

class Modal;

// The yes/no questions of one window, asked one after another: a modal titled "Внимание" with the text,
// "Отмена" and a primary "Продолжить" holding the initial focus. The answer arrives through a callback;
// nothing waits in a nested event loop. Continue gives true; Cancel, Escape and a click outside give
// false. One question is open at a time; a question asked meanwhile waits for the open one's answer.
class ConfirmQueue : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    // The queue of the widget's window, created on first use.
    static ConfirmQueue *forWindow(QWidget *widget);

    // The callback runs unless the asking widget is gone by the time the answer is given.
    void ask(QWidget *from, const QString &text, Callback callback);
    // Takes back the questions asked from this widget: the open one closes unanswered (its callback
    // does not run) and waiting ones are dropped.
    void withdraw(QWidget *from);
    // The dialog of the open question, if any.
    Modal *openDialog() const;

    // Tests: the next question is answered with this value (after returning to the event loop) without
    // showing a dialog.
    static void setNextAnswerForTesting(std::optional<bool> answer);

private:
    explicit ConfirmQueue(QWidget *window);
    struct Question {
        QPointer<QWidget> from;
        QString text;
        Callback callback;
    };
    void showNext();
    void answer(bool yes);

    QPointer<QWidget> m_window;
    QQueue<Question> m_waiting;
    std::optional<Question> m_open;
    QPointer<Modal> m_dialog;
};

// Asks the question in the window of from; callback(true) when the user continues.
void confirm(QWidget *from, const QString &text, ConfirmQueue::Callback callback);
