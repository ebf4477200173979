#include "gui/kit/display/form_grid.h"

#include "gui/kit/style/theme.h"

#include <QGridLayout>

FormGrid::FormGrid(int columns, QWidget *parent)
    : QWidget(parent)
    , m_columns(qBound(1, columns, 3))
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(Theme::gap);
    m_grid->setVerticalSpacing(Theme::gap);
    for (int c = 0; c < m_columns; ++c) {
        m_grid->setColumnStretch(c, 1);
        // Equal columns whatever their content asks for.
        m_grid->setColumnMinimumWidth(c, 0);
    }
}

void FormGrid::addField(QWidget *field, int span)
{
    span = qBound(1, span, m_columns);
    if (m_col + span > m_columns) {
        ++m_row;
        m_col = 0;
    }
    // Content widths must not pull the columns apart; the stretch factors share the width.
    QSizePolicy policy = field->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    field->setSizePolicy(policy);
    m_grid->addWidget(field, m_row, m_col, 1, span, Qt::AlignTop);
    m_col += span;
    if (m_col >= m_columns) {
        ++m_row;
        m_col = 0;
    }
}
