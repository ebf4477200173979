#pragma once

#include <QWidget>

struct SegmentOption {
    QString value;
    QString label;
};

// A row of joined segments of which exactly one is chosen. Choosing the chosen one again changes
// nothing, so the control never becomes empty. Arrow keys move the choice.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    void setOptions(const QList<SegmentOption> &options);
    // Programmatic: no valueChanged.
    void setValue(const QString &value);
    QString value() const { return m_value; }
    // Accessible name of the group.
    void setLabel(const QString &label) { setAccessibleName(label); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<QRect> segmentRects() const;
    int indexOf(const QString &value) const;
    void choose(int index);

    QList<SegmentOption> m_options;
    QString m_value;
};
