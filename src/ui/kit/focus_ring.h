#pragma once

#include <QPointer>
#include <QWidget>

// A ring drawn around a control, outside its own rectangle (a child widget cannot paint beyond its
// edge, so the ring is a sibling placed over the control's surroundings). It ignores the mouse.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        // 2 px accent line 2 px outside the edge; shown only when the control is reached by keyboard.
        Outline,
        // 3 px accent-soft ring right at the edge; shown whenever the control has focus.
        Soft,
    };

    // focusSource is the widget whose focus shows the ring (the text box inside a frame); by default
    // the target itself. The ring belongs to the target and goes with it.
    static FocusRing *attach(QWidget *target, Kind kind, int radius, QWidget *focusSource = nullptr);

    void setRadius(int radius);
    // Forces the ring on or off regardless of focus (an open select shows its ring).
    void setForced(bool forced);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing(QWidget *target, Kind kind, int radius, QWidget *focusSource);
    int margin() const;
    void follow();
    void refresh();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_source;
    Kind m_kind;
    int m_radius;
    bool m_focused = false;
    bool m_forced = false;
};
