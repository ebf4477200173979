#include "gui/shell/app_shell.h"

#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"
#include "gui/catalogue/stock_page.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/pos/pos_page.h"
#include "gui/reports/history_page.h"
#include "gui/reports/reports_page.h"
#include "gui/reports/shifts_page.h"
#include "gui/scanning/scan_listener.h"
#include "gui/settings/settings_page.h"
#include "gui/shell/low_stock_alert.h"
#include "gui/shell/nav_entries.h"
#include "gui/shell/page_context.h"
#include "gui/shell/router.h"
#include "gui/shell/sidebar.h"
#include "gui/shell/window_insets.h"
#include "gui/stocktake/stocktake_page.h"
#include "gui/tour/tour.h"
#include "gui/tour/tour_overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcShell, "qelbo.shell")

namespace {

constexpr int kPageSides = 28;
constexpr int kPageBottom = 24;

QWidget *createPage(const QString &path, const PageContext &context)
{
    if (path == QLatin1String("/pos"))
        return new PosPage(context);
    if (path == QLatin1String("/history"))
        return new HistoryPage(context);
    if (path == QLatin1String("/shifts"))
        return new ShiftsPage(context);
    if (path == QLatin1String("/reports"))
        return new ReportsPage(context);
    if (path == QLatin1String("/stocktake"))
        return new StocktakePage(context);
    if (path == QLatin1String("/settings"))
        return new SettingsPage(context);
    return new StockPage(context);
}

} // namespace

AppShell::AppShell(Storage *storage, Router *router, const Session &session, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_router(router)
    , m_session(session)
{
    setObjectName(QStringLiteral("appShell"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new Sidebar(m_session, this);
    layout->addWidget(m_sidebar);
    connect(m_sidebar, &Sidebar::navigateRequested, m_router, &Router::navigate);
    connect(m_sidebar, &Sidebar::signOutRequested, this, &AppShell::signOutRequested);

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("pageArea"));
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(m_area);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(kPageSides, kPageTopInset, kPageSides, kPageBottom);
    holderLayout->setSpacing(0);
    m_area->setWidget(holder);
    // With no main input on the screen the keyboard rests on the page itself (arrows scroll it),
    // never on a sidebar item, whose ring would point at a place nobody chose.
    pageFocus::markFallback(m_area);
    layout->addWidget(m_area, 1);

    // Screens without a listener of their own (history, reports, settings) still get a scanner's
    // burst taken back out of their boxes, with its Enter; the code has nowhere to go there.
    auto *guard = new ScanListener(this);
    guard->setFallback(true);
    connect(guard, &ScanListener::codeScanned, this,
        [this] { notify(this, texts::scanGuard::codeNotTaken(), NotifyLevel::Warn); });

    connect(m_router, &Router::routeChanged, this, &AppShell::showRoute);
    showRoute();

    // F1–F4 work wherever the focus is, a text field or an open dialog included, so the shell sees
    // every key before the control that has the focus.
    qApp->installEventFilter(this);

    QTimer::singleShot(0, this, &AppShell::enter);
}

AppShell::~AppShell()
{
    // The tour and the reminder hang off the window, which outlives this layout; they speak of it and
    // must go with it.
    if (m_tour)
        m_tour->discard();
    if (m_alert) {
        m_alert->hide();
        m_alert->deleteLater();
    }
}

bool AppShell::owner() const
{
    return m_session.isOwner();
}

void AppShell::showRoute()
{
    const QString allowed = Router::allowedRoute(m_router->route(), owner());
    if (allowed != m_router->route()) {
        // Re-enters through routeChanged with the allowed route.
        m_router->navigate(allowed);
        return;
    }
    const QString path = Router::pathOf(allowed);
    qCInfo(lcShell).noquote() << "opened" << allowed;
    m_sidebar->setCurrentPath(path);
    // Only a new place makes a new screen; a changed query (a filter, an opened record) is the
    // screen's own business, read from the router.
    if (m_page && path == m_pagePath)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool focusInOldPage = focus && m_page && m_page->isAncestorOf(focus);
    QPointer<QWidget> old = m_page;
    m_pagePath = path;
    PageContext context { m_storage, m_router, m_session };
    m_page = createPage(path, context);
    if (auto *settings = qobject_cast<SettingsPage *>(m_page.data())) {
        connect(settings, &SettingsPage::tourReplayRequested, this, &AppShell::replayTour);
        // The data restored from a copy hold that day's session, not this one: sign in again.
        connect(settings, &SettingsPage::databaseRestored, this, &AppShell::signOutRequested);
    }
    m_area->widget()->layout()->addWidget(m_page);
    m_page->show();
    m_area->verticalScrollBar()->setValue(0);
    // The keyboard moves on with the screen (an F-key pressed in the old screen's field), and before
    // the old screen hides: hiding the focused field would pass the focus on as if Tab was pressed.
    if (focusInOldPage)
        focusPage();
    if (old) {
        // Later, not now: the route may have been opened from inside the old screen.
        old->hide();
        old->deleteLater();
    }
}

void AppShell::focusPage()
{
    // The current screen's input, not the best one in the whole layout: while a new screen takes
    // over, the old one is still shown, and its input would keep the keyboard until the old screen
    // hides and Qt passes it on as if Tab was pressed (an outline on whatever comes next).
    if (!pageFocus::give(m_page))
        m_area->setFocus(Qt::OtherFocusReason);
}

void AppShell::enter()
{
    m_storage->run(
        this, [](Database &db) { return shouldShowTour(db); },
        [this](bool due) {
            if (due) {
                m_router->navigate(QStringLiteral("/stock"));
                QTimer::singleShot(
                    kTourDelayMs, this, [this] { m_tour = startTour(*m_storage, window(), owner()); });
                return;
            }
            m_storage->run(
                this, [](Database &db) { return countLowStock(db); },
                [this](qint64 count) {
                    if (count > 0)
                        showLowStock(count);
                },
                [](const QString &message) { qCWarning(lcShell) << "low-stock count failed:" << message; });
        },
        [](const QString &message) { qCWarning(lcShell) << "tour check failed:" << message; });
}

void AppShell::replayTour()
{
    m_router->navigate(QStringLiteral("/stock"));
    QTimer::singleShot(kTourDelayMs, this, [this] {
        if (m_tour)
            m_tour->finish();
        m_tour = startTour(*m_storage, window(), owner());
    });
}

void AppShell::showLowStock(qint64 count)
{
    m_alert = new LowStockAlert(count, window());
    connect(m_alert, &LowStockAlert::showRequested, m_router,
        [this] { m_router->navigate(QStringLiteral("/stock?low=1")); });
    m_alert->open();
}

bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    for (const NavEntry &e : visibleNavEntries(owner())) {
        if (e.key == key) {
            m_router->navigate(e.route);
            return true;
        }
    }
    return false;
}
