#pragma once

#include "core/base/kopecks.h"

#include <QWidget>

class Button;
class NumberInput;
class QLabel;
class Stepper;

// One line of a return: the product, what was sold and already returned (with a receipt) or the
// price paid back (without one), the quantity to return, the "damaged" mark and the line's refund.
// The row only shows and collects; the drawer counts and checks.
class ReturnLineRow : public QWidget {
    Q_OBJECT
public:
    // withPrice: the line is of a return without a receipt, its price editable.
    ReturnLineRow(const QString &label, bool withPrice, QWidget *parent = nullptr);

    Stepper *qtyStepper() const { return m_qty; }
    NumberInput *priceInput() const { return m_price; }
    Button *damagedButton() const { return m_damaged; }
    QLabel *infoLabel() const { return m_info; }
    QLabel *refundLabel() const { return m_refund; }

    QString qty() const;
    void setQty(const QString &qty);
    QString price() const;
    void setPrice(const QString &price);
    bool damaged() const { return m_isDamaged; }
    void setInfo(const QString &info);
    // The line's refund, or the reason it cannot be counted (shown in the danger colour under it).
    void setRefund(const QString &amount);
    void setError(const QString &error);
    QString error() const;

Q_SIGNALS:
    // The quantity, the price or the mark changed.
    void changed();

private:
    Stepper *m_qty;
    NumberInput *m_price = nullptr;
    Button *m_damaged;
    QLabel *m_info;
    QLabel *m_error;
    QLabel *m_refund;
    bool m_isDamaged = false;
};
