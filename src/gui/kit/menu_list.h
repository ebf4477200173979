#pragma once

#include <QWidget>

#include "gui/kit/menu_button.h"

// The rows of an open MenuButton: icon and label in 36 px rows, the highlighted one in accent-soft.
class MenuList : public QWidget {
    Q_OBJECT
public:
    explicit MenuList(QWidget *parent = nullptr);

    void setItems(const QList<MenuItem> &items);
    void setHighlighted(int index);
    int highlighted() const { return m_highlight; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<MenuItem> m_items;
    int m_highlight = -1;
};
