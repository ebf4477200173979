#pragma once

#include "core/sales/cart.h"

#include <QWidget>

#include <optional>

class Button;
class LineDiscountButton;
class Stepper;

// The controls of one cart line, laid over the line's row in the cart's view: its discount, its
// quantity and a remove button. The view's delegate paints what the line is (with the price and the
// stock as they were when it was added) and its sum into the gaps this row leaves for them. The page
// owns the line and shows it here with setLine(); the row reports what the cashier changed.
class CartLineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int sumWidth = 104;
    static constexpr int paddingX = 14;
    static constexpr int paddingY = 12;
    static constexpr int spacing = 12;

    explicit CartLineRow(QWidget *parent = nullptr);

    // Programmatic: no signals. A quantity box being typed in keeps its text when it already matches.
    void setLine(const CartLine &line);

    // The texts the delegate paints for the line last set.
    QString labelText() const;
    QString detailText() const;
    QString sumText() const;
    // The struck-through gross amount; empty when the line has no discount.
    QString grossText() const;

    // Where the delegate paints, for a row of the given rectangle: the label and detail column takes
    // what the controls leave; the sum sits between the stepper and the remove button.
    QRect textRect(const QRect &row) const;
    QRect sumRect(const QRect &row) const;
    // The height the controls need, margins included.
    int controlsHeight() const;

    Stepper *stepper() const { return m_stepper; }
    LineDiscountButton *discountButton() const { return m_discount; }
    Button *removeButton() const { return m_remove; }

Q_SIGNALS:
    void qtyChanged(const QString &qty);
    void discountChanged(const QString &disc, DiscountMode mode);
    void removeRequested();

private:
    LineDiscountButton *m_discount;
    Stepper *m_stepper;
    Button *m_remove;
    std::optional<CartLine> m_shown;
};
