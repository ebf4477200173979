#pragma once

#include "core/sales/cart.h"

#include <QWidget>

#include <optional>

class Button;
class LineDiscountButton;
class QLabel;
class Stepper;

// One line of the cart as the cashier sees it: what it is (with the price and the stock as they were
// when it was added), its discount, its quantity, its sum and a remove button. The page owns the line
// and shows it here with setLine(); the row reports what the cashier changed.
class CartLineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int sumWidth = 104;

    explicit CartLineRow(QWidget *parent = nullptr);

    // Programmatic: no signals. A quantity box being typed in keeps its text when it already matches.
    void setLine(const CartLine &line);
    // The first row has no line above it.
    void setFirst(bool first);

    QString labelText() const { return m_fullLabel; }
    QString detailText() const;
    QString sumText() const;
    // The struck-through gross amount; empty when the line has no discount.
    QString grossText() const;

    Stepper *stepper() const { return m_stepper; }
    LineDiscountButton *discountButton() const { return m_discount; }
    Button *removeButton() const { return m_remove; }

Q_SIGNALS:
    void qtyChanged(const QString &qty);
    void discountChanged(const QString &disc, DiscountMode mode);
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elideLabel();

    QLabel *m_label;
    QLabel *m_detail;
    LineDiscountButton *m_discount;
    Stepper *m_stepper;
    QLabel *m_sum;
    QLabel *m_gross;
    Button *m_remove;
    QString m_fullLabel;
    std::optional<CartLine> m_shown;
    bool m_first = true;
};
