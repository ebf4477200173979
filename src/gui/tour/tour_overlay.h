#pragma once

#include "gui/tour/tour_step.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class TourPopover;

// The running tour: it dims the whole window, cuts a rounded hole around the control of the current
// step, and shows the step's popover beside it. Nothing under it responds to the pointer or the
// keyboard while it runs (the function keys included); Escape ends it and the arrow keys step through
// it. When it ends the keyboard goes to the page's main input (see pageFocus), else back where it was.
class TourOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHighlightMargin = 4;
    static constexpr int kHighlightRadius = 10;
    // Between the highlight's edge and the popover; with the margin the popover keeps 14 px from the
    // control itself.
    static constexpr int kPopoverGap = 10;
    static constexpr int kMoveMs = 400;

    TourOverlay(QWidget *window, const QList<TourStep> &steps);
    ~TourOverlay() override;

    // Shows the first step and takes the keyboard.
    void start();

    int currentIndex() const { return m_index; }
    int stepCount() const { return int(m_steps.size()); }
    TourPopover *popover() const { return m_popover; }
    // The control pointed at now, or nullptr for a step shown in the middle of the window.
    QWidget *target() const { return m_target; }
    // The hole around it, in the window's coordinates, once the move to the step has finished;
    // empty without a target.
    QRect highlightRect() const { return m_cutTo.toAlignedRect(); }

    void next();
    void prev();
    // Ends the tour at once, however far it went.
    void finish();
    // Ends the tour because the layout under it is going away: no focus is placed (the widgets it
    // would look at may be half destroyed) and nobody is told.
    void discard();

    // The visible control carrying this tour id, or nullptr. A text box inside an input frame gives
    // the frame, which is what the user sees as the field.
    static QWidget *findTarget(QWidget *root, const QString &id);
    // The space left around target inside the hole: kHighlightMargin, less on a side where a
    // neighbouring control is closer.
    static QMargins highlightMargins(const QWidget *target);

Q_SIGNALS:
    void finished();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showStep(bool animate);
    // Recomputes where hole and popover belong for the current step.
    void place(bool animate);
    // The hole around the step's control (brought into view first), or none without a control.
    QRectF highlightFor(QWidget *target) const;
    // Sizes the popover to the overlay's width and its text; gives that size.
    QSize fitPopover();
    void moveTo(const QRectF &cut, QPointF pos, bool arrowShown, bool animate);
    void applyFrame(qreal progress);
    void watchTarget(QWidget *target);
    bool ownsWidget(const QObject *object) const;

    QList<TourStep> m_steps;
    int m_index = 0;
    bool m_finished = false;
    TourPopover *m_popover;
    QWidget *m_arrow;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_focusBefore;
    QVariantAnimation *m_anim;
    QRectF m_cut; // as drawn now
    QRectF m_cutFrom, m_cutTo;
    QPointF m_popFrom, m_popTo;
};
