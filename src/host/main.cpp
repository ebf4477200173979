#include "host/app_info.h"
#include "host/main_window.h"
#include "storage/storage.h"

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
