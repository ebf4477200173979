/*
 * Pairs a number box with a unit switch and reports both as one discount. User input from either
 * part leads to changed() with the full pair, while setDiscount() writes values in from outside.
 * The mode is kept only as the switch's code and translated at each read, so there is no second
 * copy to fall out of step.
 */
#include "gui/pos/discount_editor.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/segmented_control.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

DiscountEditor::DiscountEditor(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_input = new NumberInput(this);
    m_input->setObjectName(QStringLiteral("discountValue"));
    m_input->setFixedWidth(110);
    m_input->lineEdit()->setAccessibleName(label);
    layout->addWidget(m_input);
    m_unit = new SegmentedControl(this);
    m_unit->setObjectName(QStringLiteral("discountUnit"));
    m_unit->setLabel(texts::pos::discountUnit());
    m_unit->setOptions({ { discountModeCode(DiscountMode::Percent), texts::pos::percent() },
        { discountModeCode(DiscountMode::Amount), texts::pos::amount() } });
    m_unit->setValue(discountModeCode(DiscountMode::Percent));
    layout->addWidget(m_unit);
    layout->addStretch(1);

    // Listens to textEdited, not textChanged, so that text written by setDiscount() is not
    // reported as typing.
    connect(
        m_input, &TextInput::textEdited, this, [this](const QString &text) { Q_EMIT changed(text, mode()); });
    connect(m_unit, &SegmentedControl::valueChanged, this,
        [this](const QString &code) { Q_EMIT changed(value(), discountModeFromCode(code)); });
}

void DiscountEditor::setDiscount(const QString &value, DiscountMode mode)
{
    if (m_input->text() != value)
        m_input->setText(value);
    m_unit->setValue(discountModeCode(mode));
}

QString DiscountEditor::value() const
{
    return m_input->text();
}

DiscountMode DiscountEditor::mode() const
{
    return discountModeFromCode(m_unit->value());
}

void DiscountEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown by the user (the receipt discount link, a popover): ready for the number. A window coming
    // back from the task bar is no such moment.
    if (event->spontaneous())
        return;
    // The focus waits until the event loop runs again, after the showing is done. By then the
    // editor may be hidden, hence the check; if it is destroyed first, the call is dropped because
    // the timer is bound to it.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            m_input->setFocus(Qt::OtherFocusReason);
    });
}
