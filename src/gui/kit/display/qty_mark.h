#pragma once

#include <QWidget>

#include "gui/kit/style/theme.h"

// A quantity as text with its stock mark: low (below the minimum) in warn at weight 600, out of stock
// (0 or less) in danger, each optionally after a 6 px dot of the same colour.
class QtyMark : public QWidget {
    Q_OBJECT
public:
    enum class Level { Normal, Low, Out };

    explicit QtyMark(QWidget *parent = nullptr);

    // Nothing while qty reaches minStock (so 0 of a minimum 0 is unmarked); below it, out when nothing
    // (or less) is left, else low.
    static Level levelFor(double qty, double minStock);
    // The colour of a level (Text for Normal) and its font weight.
    static Token tokenFor(Level level);
    static int weightFor(Level level);

    void setQty(const QString &text, Level level);
    void setDot(bool dot);
    void setAlignment(Qt::Alignment alignment);
    QString text() const { return m_text; }
    Level level() const { return m_level; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Level m_level = Level::Normal;
    bool m_dot = false;
    Qt::Alignment m_alignment = Qt::AlignRight | Qt::AlignVCenter;
};
