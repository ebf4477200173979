/*
 * Keeps the tab's value and builds the object name from it.
 */
#include "gui/kit/display/tab_panel.h"

TabPanel::TabPanel(const QString &value, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
{
    setObjectName(QStringLiteral("tabPanel-") + value);
}
