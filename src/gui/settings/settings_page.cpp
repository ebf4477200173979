/*
 * Builds one settings panel at a time under a row of tabs. The constructor makes an empty TabPanel
 * for each tab; showPanel(), reached from there, from a tab change and from choose(), removes the
 * previous card, builds the panel that the tab's key stands for and puts it into that tab. m_panel
 * points to the current panel and, through its parent, to the card to remove next time. Signals of
 * the backup and shop panels are passed on as the page's own.
 */
#include "gui/settings/settings_page.h"

#include "core/storage/engine_choice.h"

#include "core/base/texts.h"
#include "core/storage/backup_folder.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/display/tab_panel.h"
#include "gui/kit/display/tabs.h"
#include "gui/settings/backups_panel.h"
#include "gui/settings/categories_panel.h"
#include "gui/settings/custom_fields_panel.h"
#include "gui/settings/database_panel.h"
#include "gui/settings/exchange_panel.h"
#include "gui/settings/shop_panel.h"
#include "gui/settings/suppliers_panel.h"

#include <QVBoxLayout>

namespace {

constexpr int kCardMaxWidth = 720;

} // namespace

SettingsPage::SettingsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageHead(texts::settings::title(), this));

    m_tabs = new Tabs(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    // The first of each pair is the key that showPanel() compares, so a new tab needs an entry
    // here and a branch there; without a branch it would show the categories.
    const QList<std::pair<QString, QString>> tabs {
        { QStringLiteral("categories"), texts::settings::categories() },
        { QStringLiteral("suppliers"), texts::settings::suppliers() },
        { QStringLiteral("fields"), texts::settings::customFields() },
        { QStringLiteral("io"), texts::settings::importExport() },
        { QStringLiteral("shop"), texts::settings::shop() },
        { QStringLiteral("backups"), texts::backups::tab() },
        { QStringLiteral("database"), texts::engineTab::tab() },
    };
    for (const auto &[value, label] : tabs) {
        TabPanel *panel = m_tabs->addTab(value, label);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        // This stretch takes the spare height below the card that showPanel() inserts at 0.
        panelLayout->addStretch(1);
    }
    layout->addWidget(m_tabs);
    layout->addStretch(1);

    connect(m_tabs, &Tabs::valueChanged, this, &SettingsPage::showPanel);
    // Fills the opening tab directly, with no tab change to wait for.
    showPanel(QStringLiteral("categories"));
}

void SettingsPage::choose(const QString &tab)
{
    // The tab already chosen is left alone: going on would rebuild its card and lose what was
    // typed there.
    if (tab == m_tabs->value())
        return;
    m_tabs->setValue(tab);
    showPanel(tab);
}

void SettingsPage::showPanel(const QString &tab)
{
    // The previous tab's card goes with its panel: its list and form texts are not kept.
    if (m_panel) {
        // The panel was made with the card as its parent, so this finds the card to remove.
        QWidget *card = m_panel->parentWidget();
        // Deletion waits for the event loop, so the old card is hidden at once rather than left
        // visible until then.
        card->hide();
        card->deleteLater();
    }
    // It has no parent yet; insertWidget() below gives it to the tab's panel.
    auto *card = new Card(true);
    card->setMaximumWidth(kCardMaxWidth);
    card->setObjectName(QStringLiteral("settingsCard"));
    QWidget *panel = nullptr;
    if (tab == QLatin1String("suppliers")) {
        panel = new SuppliersPanel(m_context.storage, card);
    } else if (tab == QLatin1String("fields")) {
        panel = new CustomFieldsPanel(m_context.storage, card);
    } else if (tab == QLatin1String("io")) {
        panel = new ExchangePanel(m_context, card);
    } else if (tab == QLatin1String("backups")) {
        // Starts on the local backup folder; useServer() is called only when the server engine is
        // chosen.
        auto *backups = new BackupsPanel(m_context.storage, BackupFolder::defaultPath(), card);
        connect(backups, &BackupsPanel::restored, this, &SettingsPage::databaseRestored);
        // On the server the copies are the server's dumps; the chosen engine is the one this run
        // opened unless the owner chose another since, which only a restart takes up.
        if (const EngineChoice chosen = engineChoice::load(); chosen.engine == EngineChoice::Engine::Server)
            backups->useServer(
                engineChoice::connectionString(chosen, { engineChoice::passwordFilePath(), {} }));
        panel = backups;
    } else if (tab == QLatin1String("database")) {
        panel = new DatabasePanel(m_context.owner(), card);
    } else if (tab == QLatin1String("shop")) {
        auto *shop = new ShopPanel(m_context.session, m_context.storage, card);
        connect(shop, &ShopPanel::tourReplayRequested, this, &SettingsPage::tourReplayRequested);
        panel = shop;
    } else {
        panel = new CategoriesPanel(m_context.storage, card);
    }
    card->addWidget(panel);
    m_panel = panel;
    // Before the stretch: the card sits at the top, as wide as the page allows up to its maximum.
    qobject_cast<QVBoxLayout *>(m_tabs->panel(tab)->layout())->insertWidget(0, card);
}
