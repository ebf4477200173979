#include "app/main_window.h"
#include "core/base/app_info.h"
#include "core/storage/storage.h"

// Automatic backup copies.
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "gui/kit/toast_host.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyAppInfo(app);

    // A copy at start and one at quit, each only when the data changed since the last copy. Made
    // before the storage, so that it sees the file as the last run left it and, destroyed after the
    // storage has closed the file, takes the copy at quit of the file at rest.
    AutoBackup backups(Storage::defaultDatabasePath(), BackupFolder::defaultPath());

    // Declared before the window so that it outlives it: the database closes last.
    Storage storage;
    MainWindow window(&storage);
    QObject::connect(&backups, &AutoBackup::failed, &window,
        [&window](const QString &message) { notify(&window, message, NotifyLevel::Error); });
    backups.atStart();
    window.openSessionGate();
    window.show();
    return app.exec();
}
