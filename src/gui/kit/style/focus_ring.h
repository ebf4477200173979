#pragma once

#include <QPointer>
#include <QWidget>

// A ring drawn around a control, outside its own rectangle. A child widget cannot paint beyond its edge,
// and a tight row would clip a sibling too, so the ring lives in the nearest widget that clips anyway:
// the window, a dialog or popover panel, or the content of a scroll area (widgets may mark themselves
// with the property "ringHost"). It follows the control as any widget in between moves. It ignores the
// mouse.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        // 2 px accent line 2 px outside the edge; shown only when the user moved the focus there with
        // the keyboard (Tab, Shift+Tab, a mnemonic), not when a click or the program put it there.
        Outline,
        // 3 px accent-soft ring right at the edge; shown whenever the control has focus.
        Soft,
    };

    // focusSource is the widget whose focus shows the ring (the text box inside a frame); by default
    // the target itself. The ring belongs to the target and goes with it.
    static FocusRing *attach(QWidget *target, Kind kind, int radius, QWidget *focusSource = nullptr);

    void setRadius(int radius);
    Kind kind() const { return m_kind; }
    QWidget *target() const { return m_target; }
    // How far the ring reaches outside the target on each side.
    int margin() const;
    // Forces the ring on or off regardless of focus (an open select shows its ring).
    void setForced(bool forced);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing(QWidget *target, Kind kind, int radius, QWidget *focusSource);
    void follow();
    void refresh();
    void rehost();
    static QWidget *hostFor(QWidget *target);

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_source;
    QList<QPointer<QWidget>> m_chain; // the target's ancestors below the host
    Kind m_kind;
    int m_radius;
    bool m_focused = false;
    bool m_keyboardBeforeDeactivation = false; // shown when the window lost the focus
    bool m_forced = false;
};
