#pragma once

#include "gui/kit/inputs/text_input.h"

// A TextInput for decimal numbers: right-aligned equal-width digits, a decimal keypad where the platform
// offers one, no completion, and an optional unit ("шт", "₽") after the number. The value stays text;
// callers read it with parseMoney or parseQty.
class NumberInput : public TextInput {
    Q_OBJECT
public:
    explicit NumberInput(QWidget *parent = nullptr);
    explicit NumberInput(const QString &unit, QWidget *parent = nullptr);

    void setUnit(const QString &unit);
    QString unit() const { return m_unit; }

private:
    QString m_unit;
};
