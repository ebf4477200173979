/*
 * Lays out a muted label and a right-aligned value in number font on one row.
 */
#include "gui/kit/display/key_value_row.h"

#include "gui/kit/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>

KeyValueRow::KeyValueRow(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);
    m_label = new QLabel(label, this);
    m_label->setProperty("tone", QStringLiteral("muted"));
    m_value = new QLabel(value, this);
    m_value->setFont(Theme::numberFont());
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_label);
    // The stretch takes the spare width, which keeps the two texts at opposite ends.
    layout->addStretch(1);
    layout->addWidget(m_value);
    setMinimumHeight(32);
    // Fixed vertically, so a taller parent does not stretch the row beyond its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KeyValueRow::setValue(const QString &value)
{
    m_value->setText(value);
}
