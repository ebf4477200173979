#pragma once

#include <QWidget>

class QPainter;

class QVBoxLayout;

// A surface with a thin edge, rounded corners and a faint shadow. A padded card has 18 px inside;
// an unpadded one holds a table edge to edge and clips it to its corners.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(bool padded = true, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    void addWidget(QWidget *widget, int stretch = 0);
    // The card's shadow and surface as it paints them for its size, for content that paints opaque
    // over the card and has to show the rounded corners it covers.
    static void paintBody(QPainter &painter, const QSize &size);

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
