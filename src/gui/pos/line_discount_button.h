#pragma once

#include "core/sales/cart.h"

#include <QWidget>

class Button;
class DiscountEditor;
class PopoverButton;
class QAbstractButton;

// The discount of one cart line: a trigger that opens a small panel with a DiscountEditor and, while
// there is a discount, "Убрать скидку". Without a discount the trigger is a quiet percent icon; with
// one it is a pill reading the discount ("−10 %", "−5,50 ₽"). The owner keeps the line and tells the
// button what the line now is; the button reports what the cashier typed.
class LineDiscountButton : public QWidget {
    Q_OBJECT
public:
    explicit LineDiscountButton(QWidget *parent = nullptr);

    // disc and mode as the line holds them, discount the kopecks they give on the line. Programmatic:
    // no changed().
    void setLine(const QString &disc, DiscountMode mode, Kopecks discount);

    // What the trigger reads and its tooltip, for the current line.
    QString triggerText() const;
    QString tooltipText() const;
    Kopecks discount() const { return m_discount; }

    bool isOpen() const;
    void setOpen(bool open);
    QAbstractButton *trigger() const;
    DiscountEditor *editor() const { return m_editor; }
    Button *removeButton() const { return m_remove; }

Q_SIGNALS:
    void changed(const QString &disc, DiscountMode mode);

private:
    void refresh();

    PopoverButton *m_popover;
    DiscountEditor *m_editor;
    Button *m_remove;
    QString m_disc;
    DiscountMode m_mode = DiscountMode::Percent;
    Kopecks m_discount = 0;
};
