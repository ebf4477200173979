#pragma once

#include "gui/kit/popups/overlay.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A centred dialog that blocks the rest of the window: a title, a body, and a right-aligned row of
// actions. Escape and a click outside ask to close (closeRequested); the focus stays inside.
class Modal : public Overlay {
    Q_OBJECT
public:
    explicit Modal(QWidget *owner, const QString &title = {});

    void setTitle(const QString &title);
    QString title() const;
    // The body is a column; add widgets to it or use setBodyText for a plain message.
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    void addBodyWidget(QWidget *widget);
    QLabel *setBodyText(const QString &text);
    void addAction(QAbstractButton *button);

protected:
    QRect panelGeometry() const override;
    qreal panelRadius() const override { return Theme::radiusDialog; }
    Token dimToken() const override { return Token::ModalDim; }
    int enterDuration() const override { return 140; }
    bool fadesIn() const override { return true; }

private:
    QLabel *m_title;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_actions;
    QHBoxLayout *m_actionsLayout;
};
