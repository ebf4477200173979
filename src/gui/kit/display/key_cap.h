#pragma once

#include <QWidget>

class QPainter;

// A keyboard hint drawn as a key cap ("F1", "/", "Ctrl+N").
class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

    // Shared with buttons that draw caps inside themselves. onFilled: the cap sits on a filled
    // (primary) button and takes textColor on a transparent ground with a light frame.
    static QSize capSize(const QString &text);
    static void paintCap(QPainter &p, const QRectF &rect, const QString &text, bool onFilled = false,
        const QColor &textColor = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
