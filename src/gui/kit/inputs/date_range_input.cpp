/*
 * Lays out two date boxes and a dash as one fixed-size row and reports a change of either as a
 * pair. The row stores no dates of its own: from, to and the changed signal read the boxes at the
 * moment of asking.
 */
#include "gui/kit/inputs/date_range_input.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/date_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

DateRangeInput::DateRangeInput(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_from = new DateInput(this);
    m_from->setObjectName(QStringLiteral("dateFrom"));
    m_from->setFixedWidth(150);
    m_from->lineEdit()->setAccessibleName(texts::common::from());
    m_to = new DateInput(this);
    m_to->setObjectName(QStringLiteral("dateTo"));
    m_to->setFixedWidth(150);
    m_to->lineEdit()->setAccessibleName(texts::common::to());
    auto *dash = new QLabel(QStringLiteral("—"), this);
    dash->setProperty("tone", QStringLiteral("muted"));
    layout->addWidget(m_from);
    layout->addWidget(dash);
    layout->addWidget(m_to);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both boxes lead to the same signal with both ends read afresh, so a listener needs no memory
    // of the other end.
    connect(
        m_from, &DateInput::valueChanged, this, [this] { Q_EMIT changed(m_from->value(), m_to->value()); });
    connect(m_to, &DateInput::valueChanged, this, [this] { Q_EMIT changed(m_from->value(), m_to->value()); });
}

QString DateRangeInput::from() const
{
    return m_from->value();
}

QString DateRangeInput::to() const
{
    return m_to->value();
}

// Stays silent because DateInput::setValue emits no valueChanged. The two ends are passed on as
// given, without comparing them.
void DateRangeInput::setRange(const QString &from, const QString &to)
{
    m_from->setValue(from);
    m_to->setValue(to);
}
