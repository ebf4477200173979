#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QWidget;

// A small bubble next to a trigger: after the pointer has rested on it for 300 ms, or at once when the
// keyboard focus arrives. It closes when the pointer or the focus leaves, or on a click. A new text
// changes a bubble that is showing and never brings back one that has closed.
class Tooltip : public QObject {
    Q_OBJECT
public:
    static constexpr int delayMs = 300;

    // Attaches a tooltip to trigger (replacing an earlier one); it lives as long as the trigger.
    static Tooltip *attach(QWidget *trigger, const QString &text);
    static Tooltip *of(QWidget *trigger);

    void setText(const QString &text);
    QString text() const { return m_text; }
    bool isShown() const;
    // Shows the bubble until hideNow(), for callers that decide themselves when it is wanted (a mark
    // drawn inside a table cell).
    void showNow();
    void hideNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tooltip(QWidget *trigger, const QString &text);
    ~Tooltip() override;

    // Shown by the pointer's rest or the focus: closes again as soon as neither is there.
    void showWatched();
    // True while the pointer rests on the trigger or the keyboard focus is on it.
    bool isWanted() const;

    QPointer<QWidget> m_trigger;
    QPointer<QLabel> m_bubble;
    QString m_text;
    QTimer m_delay;
    // While the bubble shows: checks that it is still wanted. A trigger can move away under a resting
    // pointer (a list re-laid out, a row scrolled), and then no Leave ever comes.
    QTimer m_watch;
};
