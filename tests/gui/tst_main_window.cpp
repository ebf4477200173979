#include "app/main_window.h"
#include "core/base/app_info.h"
#include "core/storage/storage.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHasItsNameSizeAndLimits()
    {
        QTemporaryDir dir;
        setAppConfigDirForTesting(dir.path());
        applyAppInfo(*qApp);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Qelbo"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("0.1.0"));
        QCOMPARE(Storage::defaultDatabasePath(), dir.filePath(QStringLiteral("qelbo.db")));

        Storage storage;
        MainWindow window(&storage);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Qelbo"));
        QCOMPARE(window.size(), QSize(1280, 800));
        QCOMPARE(window.minimumSize(), QSize(1024, 640));
        QVERIFY(!window.windowIcon().isNull());
        window.resize(600, 400);
        QCOMPARE(window.size(), QSize(1024, 640));
        // Nothing is opened at start: the file appears with the first storage call.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("qelbo.db"))));
    }

    // What a second start on the profile asks of the running window: out of the task bar, in front.
    void bringToFrontUnminimizes()
    {
        QTemporaryDir dir;
        setAppConfigDirForTesting(dir.path());
        Storage storage;
        MainWindow window(&storage);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        window.bringToFront();
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        QTRY_VERIFY(window.isActiveWindow());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
