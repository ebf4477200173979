#pragma once

#include "core/sales/cart.h"

#include <QWidget>

#include <optional>

class Button;
class LineDiscountButton;
class Stepper;

// The real controls of one cart line: its discount, its quantity and a remove button. The cart's
// view paints every line's controls itself; this one row lies over the line the cashier works on (the
// one with the keyboard focus, a quantity being typed or a discount popover open) and moves from line
// to line, so a cart of any length has one set of controls. Its children sit exactly where the view
// paints them (CartLineParts); the row itself paints nothing. The page shows the line with setLine();
// the row reports what the cashier changed.
class CartLineRow : public QWidget {
    Q_OBJECT
public:
    explicit CartLineRow(QWidget *parent = nullptr);

    // Programmatic: no signals. A quantity box being typed in keeps its text when it already matches.
    void setLine(const CartLine &line);

    Stepper *stepper() const { return m_stepper; }
    LineDiscountButton *discountButton() const { return m_discount; }
    Button *removeButton() const { return m_remove; }
    // The first and the last control a Tab reaches in the row.
    QWidget *firstControl() const;
    QWidget *lastControl() const;

Q_SIGNALS:
    void qtyChanged(const QString &qty);
    void discountChanged(const QString &disc, DiscountMode mode);
    void removeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();

    LineDiscountButton *m_discount;
    Stepper *m_stepper;
    Button *m_remove;
    std::optional<CartLine> m_shown;
};
