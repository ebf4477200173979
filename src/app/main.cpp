#include "app/focus_log.h"
#include "app/log_rules.h"
#include "app/main_window.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/demo/demo_shop.h"
#include "core/storage/storage.h"
#ifdef Q_OS_UNIX
#include "app/termination_signals.h"
#endif

// Automatic backup copies.
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "gui/kit/popups/toast_host.h"

// One running copy per profile; the start on a database that cannot be used; the event-loop watchdog.
#include "app/second_start.h"
#include "app/server_start.h"
#include "app/start_recovery.h"
#include "core/base/instance_guard.h"
#include "core/base/private_files.h"
#include "core/base/watchdog.h"
#include "gui/shell/router.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

void print(std::FILE *stream, const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stream);
    std::fflush(stream);
}

// "--demo" asks for the usual sample shop, "--demo=N" for one of N variants: the benchmarks' large
// shops, to try the window at that size. No value when there is no such argument, 0 for a size that
// is not a whole number in range.
std::optional<int> demoArgument(const QStringList &arguments)
{
    constexpr int kFewest = 100;
    constexpr int kMost = 1000000;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--demo"))
            return DemoShopOptions().variants;
        if (argument.startsWith(QLatin1String("--demo="))) {
            bool ok = false;
            const int variants = argument.mid(7).toInt(&ok);
            return ok && variants >= kFewest && variants <= kMost ? variants : 0;
        }
    }
    return std::nullopt;
}

// The sample bookshop in a fresh profile, before the window opens. A catalogue that has products is
// left alone, and the program stops with the reason rather than open as if it had filled.
bool fillDemoShop(Storage &storage, int variants)
{
    if (variants == 0) {
        print(stderr, texts::errors::demoSizeInvalid());
        return false;
    }
    print(stdout, texts::demo::commandLineFilling());
    QEventLoop loop;
    QObject receiver;
    bool ok = false;
    DemoShopOptions options;
    options.variants = variants;
    storage.run(
        &receiver, [options](Database &db) { return DemoShop(options).fill(db); },
        [&](const DemoShopSummary &summary) {
            print(stdout, texts::demo::filled(summary.products, summary.sales));
            ok = true;
            loop.quit();
        },
        [&](const QString &error) {
            print(stderr, texts::errors::demoFillFailed(error));
            loop.quit();
        });
    loop.exec();
    return ok;
}

MainWindow *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyAppInfo(app);
    quietInfoLinesInRelease();
    if (!installQtTranslation(app))
        qWarning("Qt's own texts stay in English: the package qt6-translations-l10n is not installed");
#ifdef Q_OS_UNIX
    TerminationSignals termination;
#endif
    FocusLog focusLog;

    // One copy per profile, taken before the database (or its backup) is touched: a second start
    // brings the first one's window forward, says so and leaves with 0. Event-loop stalls are logged
    // in debug builds (QELBO_WATCHDOG=1 in any build), named with the page on screen; the longest one
    // at exit.
    InstanceGuard instance(appConfigDir());
    StartInterrupt interrupt;
#ifdef Q_OS_UNIX
    QObject::connect(&termination, &TerminationSignals::received, &interrupt, &StartInterrupt::interrupt);
#endif
    if (refuseSecondStart(instance, &interrupt))
        return 0;
    QObject::connect(&instance, &InstanceGuard::raiseRequested, &app, [] {
        if (MainWindow *window = mainWindow())
            window->bringToFront();
    });

    // The profile readable by its owner only, also when an earlier release made it for all; then a
    // database file that cannot be used (or is empty beside copies) is the user's to decide on, before
    // anything opens it or copies it over the good copies.
    privateFiles::tightenProfile(appConfigDir(), BackupFolder::defaultPath());
    // The engine the settings chose: a server that does not answer is the user's to decide on (retry,
    // settings, leave). The file's own checks concern only a till that works on its file.
    const std::optional<Storage::Factory> engine = settleEngineAtStart(&interrupt);
    if (!engine)
        return 0;
    const bool onFile = !*engine;
    if (onFile && !settleDatabaseAtStart(Storage::defaultDatabasePath(), BackupFolder::defaultPath()))
        return 0;

    // A copy at start and one at quit, each only when the data changed since the last copy. Made
    // before the storage, so that it sees the file as the last run left it and, destroyed after the
    // storage has closed the file, takes the copy at quit of the file at rest; and before the
    // watchdog, which is gone by then, since the copy at quit keeps no window waiting.
    AutoBackup backups(Storage::defaultDatabasePath(), BackupFolder::defaultPath());

    std::unique_ptr<Watchdog> watchdog;
    if (Watchdog::wanted()) {
        watchdog = std::make_unique<Watchdog>();
        watchdog->setContext([] {
            const MainWindow *window = mainWindow();
            return window ? window->router()->route() : QString();
        });
    }

    // Declared before the window so that it outlives it: the database closes last.
    Storage storage(*engine);
    // The copies are of the file: the server's writes do not change it.
    if (onFile)
        backups.followChanges(storage.changes());
    if (const std::optional<int> demo = demoArgument(app.arguments()); demo && !fillDemoShop(storage, *demo))
        return 1;
    MainWindow window(&storage);
    QObject::connect(&backups, &AutoBackup::failed, &window,
        [&window](const QString &message) { notify(&window, message, NotifyLevel::Error); });
    backups.atStart();
    window.openSessionGate();
    window.show();
    const int code = app.exec();
    // The copy at quit may take seconds on a large shop: a start meanwhile waits for it.
    instance.announceClosing();
    return code;
}
