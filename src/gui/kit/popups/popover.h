#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QGraphicsOpacityEffect;
class QVariantAnimation;

// A floating panel anchored to a trigger: select lists, menus and popover panels. It lives inside the
// window (a child of the top-level widget), does not block the rest of the window, and closes on Escape
// or on a press outside itself and its trigger. Popovers opened from inside it count as inside.
class Popover : public QWidget {
    Q_OBJECT
public:
    enum class Align { Start, End };

    explicit Popover(QWidget *anchor);
    ~Popover() override;

    QWidget *anchor() const { return m_anchor; }
    // The panel's content goes here; the layout has the popover's 4 px inner spacing (changeable).
    QVBoxLayout *contentLayout() const { return m_layout; }

    // Distance from the trigger, which edge lines up with it, and the width rules.
    void setPlacement(int gap, Align align);
    void setMinimumPanelWidth(int px) { m_minWidth = px; }
    void setMatchAnchorWidth(bool match) { m_matchAnchor = match; }
    void setMaximumPanelHeight(int px) { m_maxHeight = px; }

    void open();
    void close();
    bool isOpen() const { return m_open; }
    // True when widget lies in this popover or in a popover opened from inside it.
    bool contains(const QWidget *widget) const;
    // Recomputes the place next to the trigger (content or window size changed).
    void reposition();

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_shadow;
    QVariantAnimation *m_fade;
    int m_gap = 6;
    Align m_align = Align::Start;
    int m_minWidth = 0;
    int m_maxHeight = 0;
    bool m_matchAnchor = false;
    bool m_open = false;
};
