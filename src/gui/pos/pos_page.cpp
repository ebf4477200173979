#include "gui/pos/pos_page.h"

#include "core/base/texts.h"
#include "gui/kit/page_head.h"

#include <QVBoxLayout>

PosPage::PosPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("posPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHead(texts::nav::pos(), this));
    layout->addStretch(1);
}
