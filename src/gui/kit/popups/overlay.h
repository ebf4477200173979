#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "gui/kit/style/theme.h"

class QPainter;
class QVariantAnimation;

// A layer over the whole window that dims what lies behind it and holds one panel: the base of Modal
// and Drawer. It is a child of the top-level window, not a window of its own, so it moves and resizes
// with the window. The layer is marked as a dialog (property "dialog") for code that must know whether
// a widget sits inside an open dialog.
//
// Lifetime: the owner creates it, calls open(), and deletes it when it no longer wants it shown
// (usually in response to closeRequested). It is deleted with its owner as well.
class Overlay : public QWidget {
    Q_OBJECT
public:
    // owner: any widget of the window the layer should cover.
    explicit Overlay(QWidget *owner);
    ~Overlay() override;

    // Attaches to the owner's window, shows the layer, and moves the focus inside.
    void open();
    bool isOpen() const { return m_open; }
    // Open and done with its entrance animation.
    bool isSettled() const;
    QWidget *panel() const { return m_panel; }

    // A widget carrying this property is focused when the layer opens.
    static void markAutofocus(QWidget *widget);
    // Every open layer of the window, lowest first.
    static QList<Overlay *> openOverlays(QWidget *window);

Q_SIGNALS:
    // Escape, a click on the dimmed area, or a close control: the owner decides. A click counts only
    // when its press began after the layer opened (see takesPress).
    void closeRequested();

protected:
    // Geometry of the panel inside the layer (whose rect equals the window's).
    virtual QRect panelGeometry() const = 0;
    virtual qreal panelRadius() const = 0;
    virtual Token dimToken() const = 0;
    // The panel's offset and opacity while the opening animation runs, for progress 0..1.
    virtual QPoint enterOffset(qreal progress) const;
    virtual int enterDuration() const = 0;
    // True: the panel fades in as well (modals); false: only the veil does.
    virtual bool fadesIn() const;
    virtual void paintPanel(QPainter &painter, const QRectF &rect) const;
    // Where the focus goes when nothing is marked for it: by default the first focusable widget.
    virtual QWidget *defaultFocus() const;
    void relayout();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> focusables() const;
    // Whether a press on the layer or its panel began after the layer opened; counts it if so.
    bool takesPress(QMouseEvent *event);
    void setProgress(qreal progress);

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_previousFocus;
    QWidget *m_panel;
    QVariantAnimation *m_enter;
    qreal m_progress = 1.0;
    bool m_open = false;
    int m_presses = 0; // presses taken since open()
    std::optional<quint64> m_refusedAt; // timestamp of the last press not taken
};
