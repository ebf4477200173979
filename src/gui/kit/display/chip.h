#pragma once

#include <QAbstractButton>

// A small pill. As a toggle the caller sets it on (accent) or off (warning colours); a static chip in
// the on look serves as a label.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    explicit Chip(const QString &text = {}, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    void setIconName(const QString &name);
    // A label only: no focus, no pointer, no clicks.
    void setStatic(bool isStatic);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    QString m_iconName;
    bool m_static = false;
};
