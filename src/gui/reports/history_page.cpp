#include "gui/reports/history_page.h"

#include "gui/kit/page_head.h"
#include "core/base/texts.h"

#include <QVBoxLayout>

HistoryPage::HistoryPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("historyPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHead(texts::history::title(), this));
    layout->addStretch(1);
}
