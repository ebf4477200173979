#include "app/main_window.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/shell/session_gate.h"
#include "gui/signin/login_page.h"
#include "support/file_permissions.h"
#include "support/scheme_rows.h"
#include "support/screen_reading.h"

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

    // Any write that waits for another program's lock is said in the window at once, whatever screen
    // started it, instead of five silent seconds.
    void heldFileIsSaidWhileItWaits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qelbo.db"));
        Storage storage([path] { return HostDatabase::open(path); });
        MainWindow window(&storage);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto other = HostDatabase::open(path);
        other->execute(QStringLiteral("BEGIN IMMEDIATE"));
        QObject receiver;
        bool done = false;
        storage.run(
            &receiver, [](Database &db) { createCategory(db, QStringLiteral("Детективы")); },
            [&done] { done = true; }, [](const QString &) {});
        QTRY_VERIFY(screenReading::toastTexts(&window).contains(texts::errors::databaseWaiting()));
        QVERIFY(!done);
        // The toast over the bare window (waiting_toast_{light,dark}.png).
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            screenReading::shoot(
                &window, "QELBO_START_SHOTS", QStringLiteral("waiting_toast_") + schemeRows::name(scheme));
        }
        Theme::instance()->forceScheme(std::nullopt);
        other.reset();
        QTRY_VERIFY(done);
    }

    // A profile whose file cannot be read says so on the sign-in screen at start, in the sentence of
    // its kind, not only after a sign-in has failed.
    void spoiledProfileIsSaidAtStart_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("read-only folder") << true << texts::errors::databaseFolderReadOnly();
        QTest::newRow("not a database") << false << texts::errors::databaseNotADatabase();
    }
    void spoiledProfileIsSaidAtStart()
    {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, sentence);
        QTemporaryDir dir;
        setAppConfigDirForTesting(dir.path());
        HostDatabase::open(Storage::defaultDatabasePath());
        if (readOnlyFolder) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        } else {
            QFile file(Storage::defaultDatabasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(8192, 'x'));
        }
        QVERIFY(filePermissions::enforce());
        {
            // The application's own opening, made here: its bridge keeps the folder of its first use.
            Storage storage([] { return HostDatabase::open(Storage::defaultDatabasePath()); });
            MainWindow window(&storage);
            SessionGate *gate = window.openSessionGate();
            window.show();
            QTRY_VERIFY(gate->loginPage());
            QTRY_COMPARE(gate->loginPage()->errorText(), texts::errors::dataNotOpened(sentence));
            // The sign-in screen as it greets the user (start_problem_{light,dark}.png).
            if (readOnlyFolder) {
                for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
                    Theme::instance()->forceScheme(scheme);
                    screenReading::shoot(&window, "QELBO_START_SHOTS",
                        QStringLiteral("start_problem_") + schemeRows::name(scheme));
                }
                Theme::instance()->forceScheme(std::nullopt);
            }
        }
        filePermissions::restore();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
