#include "core/base/app_info.h"
#include "app/main_window.h"
#include "core/storage/storage.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyAppInfo(app);

    // Declared before the window so that it outlives it: the database closes last.
    Storage storage;
    MainWindow window(&storage);
    window.openSessionGate();
    window.show();
    return app.exec();
}
