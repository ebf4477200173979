/*
 * Stacks a label, one replaceable control and a single line shared by hint and error. Hint and
 * error are stored apart, and both setters end in refreshLine(), which picks the one to show.
 * Setting a control runs setLabel() again, so a control that arrives later still gets its
 * accessible name.
 */
#include "gui/kit/display/field.h"

#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

Field::Field(const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(5);
    m_label = new QLabel(label, this);
    m_label->setProperty("tone", QStringLiteral("muted"));
    m_label->setFont(Theme::labelFont());
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
    m_layout->addWidget(m_label);
    m_line = new QLabel(this);
    m_line->setFont(Theme::smallFont());
    m_line->setWordWrap(true);
    m_line->hide();
    m_layout->addWidget(m_line);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (control)
        setControl(control);
}

void Field::setControl(QWidget *control)
{
    if (m_control)
        m_control->deleteLater();
    m_control = control;
    if (!control)
        return;
    // Index 1 lies between the label, at 0, and the hint or error line, which stays last.
    m_layout->insertWidget(1, control);
    setLabel(m_label->text());
}

void Field::setLabel(const QString &label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
    // The label names the control for assistive technology; a TextInput hands the name to its box.
    if (!m_control || label.isEmpty())
        return;
    QWidget *named = m_control;
    if (auto *input = qobject_cast<TextInput *>(m_control.data()))
        named = input->lineEdit();
    // A name the control already had is kept. One given here is marked by the property, so a later
    // setLabel() may replace it.
    if (named->accessibleName().isEmpty() || named->property("nameFromField").toBool()) {
        named->setAccessibleName(label);
        named->setProperty("nameFromField", true);
    }
}

QString Field::label() const
{
    return m_label->text();
}

void Field::setHint(const QString &hint)
{
    m_hint = hint;
    refreshLine();
}

void Field::setError(const QString &error)
{
    m_error = error;
    refreshLine();
}

void Field::refreshLine()
{
    // An error hides the hint without losing it: clearing the error brings the stored hint back.
    const bool isError = !m_error.isEmpty();
    m_line->setText(isError ? m_error : m_hint);
    m_line->setProperty("tone", isError ? QStringLiteral("danger") : QStringLiteral("muted"));
    // A style sheet rule that selects on a property is not evaluated again when the property
    // changes; unpolish and polish force that.
    m_line->style()->unpolish(m_line);
    m_line->style()->polish(m_line);
    const bool shown = !m_line->text().isEmpty();
    // isVisibleTo() ignores whether the field itself is on screen, so the comparison also holds
    // while the form is still hidden.
    if (shown == m_line->isVisibleTo(this))
        return;
    m_line->setVisible(shown);
    // The field's height changes now, not after the layout catches up on the next event-loop turn:
    // whoever sizes a container by hand (the sign-in card) measures right away.
    updateGeometry();
}

bool Field::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_control) {
        m_control->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
