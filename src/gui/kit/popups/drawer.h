#pragma once

#include "gui/kit/popups/overlay.h"

class Button;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A panel along the right edge of the window, full height: a head with the title and a close button,
// a scrolling body, and an optional footer. Escape, the close button and a click on the dimmed area ask
// to close (closeRequested). On opening, the focus goes to the first widget marked for autofocus
// (Overlay::markAutofocus), else to the first focusable one.
class Drawer : public Overlay {
    Q_OBJECT
public:
    explicit Drawer(QWidget *owner, const QString &title = {}, bool wide = false);

    void setTitle(const QString &title);
    QString title() const;
    void setWide(bool wide);
    bool isWide() const { return m_wide; }

    QWidget *body() const { return m_body; }
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    void addBodyWidget(QWidget *widget);
    // The footer appears once something is put in it.
    QHBoxLayout *footerLayout() const { return m_footerLayout; }
    void addFooterWidget(QWidget *widget, int stretch = 0);
    // A line above the footer's row (an error about the footer's button); shows only with the footer.
    void addFooterNote(QWidget *widget);
    // Scrolls the body so that widget, inside it, is in view.
    void showInBody(QWidget *widget);
    Button *closeButton() const { return m_close; }

    // Top inset of the head: 14 px, or 32 px under a title bar drawn over the content.
    static void setHeadTopInset(int px);

protected:
    QRect panelGeometry() const override;
    qreal panelRadius() const override { return 0; }
    Token dimToken() const override { return Token::DrawerDim; }
    QPoint enterOffset(qreal progress) const override;
    int enterDuration() const override { return 160; }
    void paintPanel(QPainter &painter, const QRectF &rect) const override;

private:
    QLabel *m_title;
    Button *m_close;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_footer;
    QVBoxLayout *m_footerColumn;
    QHBoxLayout *m_footerLayout;
    bool m_wide;
};
