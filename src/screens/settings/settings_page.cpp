/*
 * Builds a page with a title label at the top of a column without margins, and keeps the given
 * context in a member.
 */
#include "screens/settings/settings_page.h"

#include "ui/kit/theme.h"
#include "ui/texts.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsPage::SettingsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(texts::settings::title(), this);
    title->setFont(Theme::pageTitleFont());
    title->setMinimumHeight(Theme::hMd);
    layout->addWidget(title);
    // The stretch takes the spare height, which keeps the title at the top.
    layout->addStretch(1);
}
