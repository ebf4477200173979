#pragma once

#include <QWidget>

class QVBoxLayout;

// A surface with a thin edge, rounded corners and a faint shadow. A padded card has 18 px inside;
// an unpadded one holds a table edge to edge and clips it to its corners.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(bool padded = true, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    void addWidget(QWidget *widget, int stretch = 0);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clipChildren();

    QVBoxLayout *m_layout;
    bool m_padded;
};
