#include "gui/settings/settings_page.h"

#include "gui/kit/page_head.h"
#include "core/base/texts.h"

#include <QVBoxLayout>

SettingsPage::SettingsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHead(texts::settings::title(), this));
    layout->addStretch(1);
}
