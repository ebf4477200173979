#include "gui/catalogue/stock_page.h"

#include "gui/kit/page_head.h"
#include "core/base/texts.h"

#include <QVBoxLayout>

StockPage::StockPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("stockPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHead(texts::nav::stock(), this));
    layout->addStretch(1);
}
