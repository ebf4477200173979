/*
 * Sets up a text box for numbers through alignment, input hints and font, with the unit as
 * trailing text.
 */
#include "gui/kit/inputs/number_input.h"

#include "gui/kit/style/theme.h"

#include <QLineEdit>

NumberInput::NumberInput(QWidget *parent)
    : NumberInput(QString(), parent)
{ }

NumberInput::NumberInput(const QString &unit, QWidget *parent)
    : TextInput(parent)
{
    QLineEdit *edit = lineEdit();
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Needs a font sized in pixels: QFont::pixelSize() returns -1 for one sized in points.
    edit->setFont(Theme::numberFont(edit->font().pixelSize()));
    setUnit(unit);
}

void NumberInput::setUnit(const QString &unit)
{
    m_unit = unit;
    // An empty unit clears the trailing slot instead of placing an empty text there.
    if (unit.isEmpty())
        setTrailing(nullptr);
    else
        setTrailingText(unit, 13);
}
