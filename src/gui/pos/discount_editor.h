#pragma once

#include "core/sales/cart.h"

#include <QWidget>

class NumberInput;
class SegmentedControl;

// One discount as typed: a number box and the "%" / "₽" switch beside it. Typing passes the new text
// with the current mode; switching passes the current text with the new mode, so "10" stays and only
// its meaning changes. The box takes the focus whenever the editor is shown.
class DiscountEditor : public QWidget {
    Q_OBJECT
public:
    explicit DiscountEditor(const QString &label, QWidget *parent = nullptr);

    // Programmatic: no changed(). A box being typed in keeps its text and cursor when it already
    // shows this value.
    void setDiscount(const QString &value, DiscountMode mode);
    QString value() const;
    DiscountMode mode() const;

    NumberInput *input() const { return m_input; }
    SegmentedControl *unitSwitch() const { return m_unit; }

Q_SIGNALS:
    void changed(const QString &value, DiscountMode mode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    NumberInput *m_input;
    SegmentedControl *m_unit;
};
