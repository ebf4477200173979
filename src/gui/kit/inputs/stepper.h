#pragma once

#include <QWidget>

class Button;
class QLineEdit;
class QPainter;

// A quantity box between a minus and a plus button. Minus never goes below the minimum; typing passes
// the text on as it is (the caller validates it).
class Stepper : public QWidget {
    Q_OBJECT
public:
    // The widths of each button and of the box between them; the frame adds a pixel on each side.
    static constexpr int buttonWidth = 32;
    static constexpr int boxWidth = 48;

    explicit Stepper(QWidget *parent = nullptr);

    QString value() const;
    // Programmatic: no valueChanged.
    void setValue(const QString &value);
    void setMinimum(double min) { m_min = min; }
    double minimum() const { return m_min; }
    // Accessible name of the box.
    void setLabel(const QString &label);
    QLineEdit *lineEdit() const { return m_edit; }

    // The arithmetic of the buttons: the value's first comma read as a decimal point (0 when that is
    // no number), plus delta, not below min, written back as a plain decimal with a point.
    static double readNumber(const QString &value);
    static QString step(const QString &value, double delta, double min);

    QSize sizeHint() const override;
    // The frame and box as the stepper draws them, for a painter that draws a stepper without one.
    static void paintFrame(QPainter &painter, const QRectF &rect, bool focused);

Q_SIGNALS:
    // Every change, from the buttons or from typing.
    void valueChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bump(double delta);

    QLineEdit *m_edit;
    Button *m_minus;
    Button *m_plus;
    double m_min = 0;
};
