#include "gui/reports/reports_page.h"

#include "gui/kit/page_head.h"
#include "core/base/texts.h"

#include <QVBoxLayout>

ReportsPage::ReportsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("reportsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHead(texts::reports::title(), this));
    layout->addStretch(1);
}
