#pragma once

#include <QLayout>
#include <QWidget>

// A row of controls that wraps onto further lines when the width runs out: 8 px apart, 12 px of space
// below. An item given stretch takes the free width of its line.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    void addWidget(QWidget *widget, bool stretch = false);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int arrange(int width, bool apply) const;

    QList<QWidget *> m_items;
    QList<bool> m_stretch;
};
