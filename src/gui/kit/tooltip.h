#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QWidget;

// A small bubble next to a trigger: after the pointer has rested on it for 300 ms, or at once when the
// keyboard focus arrives. It closes when the pointer or the focus leaves, or on a click.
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
    void showNow();
    void hideNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tooltip(QWidget *trigger, const QString &text);
    ~Tooltip() override;

    QPointer<QWidget> m_trigger;
    QPointer<QLabel> m_bubble;
    QString m_text;
    QTimer m_delay;
};
