// The settings tab that chooses where the shop's data live, and the start on a server that does not
// answer. The choice goes to settings.ini, the password to the profile's password file (0600) and
// nowhere else; a server elsewhere shows its TLS choice, and taking any certificate shows a warning;
// a scanner's burst into any field is taken back and its Enter saves nothing. On the server's copy of
// this test, "Проверить соединение" and the start's retry reach the run's cluster for real. Pictures
// in both schemes (QELBO_SETTINGS_SHOTS, else the working folder).
#include "app/server_start.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/database.h"
#include "core/storage/engine_choice.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"
#include "gui/scanning/scan_listener.h"
#include "gui/settings/database_panel.h"
#include "gui/settings/file_chooser.h"
#include "gui/settings/shop_transfer_dialog.h"
#include "support/key_input.h"
#include "support/password_role.h"
#include "support/scheme_rows.h"
#include "support/test_engine.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The permission bits as the system keeps them.
int modeOf(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString settingsFile()
{
    return QDir(appConfigDir()).filePath(u"settings.ini"_s);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int portWhereNothingListens()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

void chooseSegment(SegmentedControl *control, const QString &value)
{
    // As a user does it: the arrow keys move the choice until the wanted one is chosen.
    control->setFocus();
    for (int i = 0; i < 4 && control->value() != value; ++i)
        QTest::keyClick(control, value == u"server" || value == u"unchecked" ? Qt::Key_Right : Qt::Key_Left);
}

void fill(DatabasePanel *panel, const QString &host, int port, const QString &database, const QString &user,
    const QString &password)
{
    chooseSegment(panel->engineControl(), u"server"_s);
    panel->hostInput()->setText(host);
    panel->portInput()->setText(QString::number(port));
    panel->databaseInput()->setText(database);
    panel->userInput()->setText(user);
    panel->passwordInput()->setText(password);
}

} // namespace

class TestDatabasePanel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;
    std::unique_ptr<QWidget> m_window;
    DatabasePanel *m_panel = nullptr;

    void freshProfile()
    {
        setAppConfigDirForTesting(m_dir.filePath(u"case-%1"_s.arg(++m_case)));
        QDir().mkpath(appConfigDir());
    }

    void makePanel(bool editable = true)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(820, 760);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(Theme::gap4xl, Theme::gap4xl, Theme::gap4xl, Theme::gap4xl);
        m_panel = new DatabasePanel(editable, m_window.get());
        layout->addWidget(m_panel);
        layout->addStretch(1);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void shoot(QWidget *window, const QString &stem)
    {
        QVERIFY(schemeRows::shootBoth(window, "QELBO_SETTINGS_SHOTS", stem, 50));
    }

private Q_SLOTS:
    void init() { freshProfile(); }
    void cleanup() { m_window.reset(); }
    void cleanupTestCase() { setAppConfigDirForTesting(QString()); }

    // Nothing kept is the file; the server's fields show only for the server, the TLS choice only for a
    // host elsewhere, and the warning only when certificates go unchecked.
    void partsFollowTheChoice()
    {
        makePanel();
        QCOMPARE(m_panel->engineControl()->value(), u"file"_s);
        QVERIFY(!m_panel->hostInput()->isVisible());
        QVERIFY(!m_panel->checkButton()->isVisible());
        QVERIFY(!m_panel->moveButton()->isVisible());
        shoot(m_window.get(), u"settings-database-file"_s);

        fill(m_panel, u"127.0.0.1"_s, 5432, u"shop"_s, u"qelbo"_s, QString());
        QVERIFY(m_panel->hostInput()->isVisible());
        QVERIFY(m_panel->checkButton()->isVisible());
        QVERIFY(m_panel->moveButton()->isVisible()); // the till still works on its file
        QVERIFY(!m_panel->tlsControl()->isVisible());
        QVERIFY(m_window->findChild<QLabel *>(u"tlsLocal"_s)->isVisible());

        m_panel->hostInput()->setText(u"db.shop.ru"_s);
        QVERIFY(m_panel->tlsControl()->isVisible());
        QCOMPARE(m_panel->tlsControl()->value(), u"checked"_s);
        QVERIFY(!m_panel->warningLabel()->isVisible());
        QCOMPARE(m_window->findChild<QLabel *>(u"caFile"_s)->text(), texts::engineTab::caSystem());
        shoot(m_window.get(), u"settings-database-server"_s);

        FileChooser::setNextAnswer(m_dir.filePath(u"shop-ca.pem"_s));
        QTest::mouseClick(m_panel->chooseCaButton(), Qt::LeftButton);
        QCOMPARE(m_panel->choice().caFile, m_dir.filePath(u"shop-ca.pem"_s));

        chooseSegment(m_panel->tlsControl(), u"unchecked"_s);
        QCOMPARE(m_panel->tlsControl()->value(), u"unchecked"_s);
        QVERIFY(m_panel->warningLabel()->isVisible());
        QCOMPARE(m_panel->warningLabel()->text(), texts::engineTab::uncheckedWarning());
        shoot(m_window.get(), u"settings-database-unchecked"_s);
    }

    // "Сохранить": the choice in settings.ini, the password in the password file only (0600, its line
    // escaped), said to take effect at the next start; the tab opened again shows the choice and that a
    // password is kept, never the password.
    void saveKeepsThePasswordApart()
    {
        makePanel();
        fill(m_panel, u"/tmp/pg:sock"_s, 6432, u"магазин"_s, u"кассир"_s, u"се:кр\\ет"_s);
        QSignalSpy saved(m_panel, &DatabasePanel::saved);
        QTest::mouseClick(m_panel->saveButton(), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(m_panel->statusLabel()->text(), texts::engineTab::savedAtNextStart());
        QCOMPARE(m_panel->passwordInput()->text(), QString());
        QVERIFY(!m_panel->moveButton()->isVisible()); // the server is the till's choice now

        const EngineChoice kept = engineChoice::load();
        QCOMPARE(kept.engine, EngineChoice::Engine::Server);
        QCOMPARE(kept.server, (ServerAddress { u"/tmp/pg:sock"_s, 6432, u"магазин"_s, u"кассир"_s }));
        QVERIFY(!contentOf(settingsFile()).contains(u"се:кр"_s.toUtf8()));
        const QString passfile = engineChoice::passwordFilePath();
        QCOMPARE(
            QString::fromUtf8(contentOf(passfile)), u"/tmp/pg\\:sock:6432:магазин:кассир:се\\:кр\\\\ет\n"_s);
        QCOMPARE(modeOf(passfile), 0600);

        makePanel();
        QCOMPARE(m_panel->choice(), kept);
        QCOMPARE(m_panel->passwordInput()->text(), QString());
        const QList<QLabel *> labels
            = m_panel->findChild<Field *>(u"serverPasswordField"_s)->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
            [](const QLabel *l) { return l->text() == texts::engineTab::passwordKept(); }));
    }

    // A field that cannot be used is said beside it and nothing is written.
    void wrongFieldSaidBesideIt_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::newRow("no host") << ""
                                 << "5432"
                                 << "qelbo"
                                 << "serverHostField" << texts::engineTab::badHost();
        QTest::newRow("host list") << "a,b"
                                   << "5432"
                                   << "qelbo"
                                   << "serverHostField" << texts::engineTab::badHost();
        QTest::newRow("no port") << "db"
                                 << ""
                                 << "qelbo"
                                 << "serverPortField" << texts::engineTab::badPort();
        QTest::newRow("no user") << "db"
                                 << "5432"
                                 << ""
                                 << "serverUserField" << texts::engineTab::badUser();
    }
    void wrongFieldSaidBesideIt()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, field);
        QFETCH(QString, error);
        makePanel();
        fill(m_panel, host, 5432, u"shop"_s, user, u"secret"_s);
        m_panel->portInput()->setText(port);
        QVERIFY(!m_panel->save());
        QCOMPARE(m_panel->findChild<Field *>(field)->error(), error);
        QVERIFY(!QFile::exists(settingsFile()));
        QVERIFY(!QFile::exists(engineChoice::passwordFilePath()));
    }

    // A scanner's burst into any of the server's fields (the password's too, which the window's
    // listener otherwise leaves to password tools) leaves the field as it was, and its Enter neither
    // saves nor checks.
    void scannerBurstsTakeNothing()
    {
        makePanel();
        new ScanListener(m_window.get());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        fill(m_panel, u"db.shop.ru"_s, 5432, u"shop"_s, u"qelbo"_s, u"pw"_s);
        QSignalSpy saved(m_panel, &DatabasePanel::saved);
        QSignalSpy checked(m_panel, &DatabasePanel::checked);
        for (TextInput *box : { m_panel->hostInput(), m_panel->portInput(), m_panel->databaseInput(),
                 m_panel->userInput(), m_panel->passwordInput() }) {
            const QString before = box->text();
            box->lineEdit()->setFocus();
            QTRY_VERIFY(box->lineEdit()->hasFocus());
            scanAtWindow(m_window.get(), u"4601234567890"_s);
            QCOMPARE(box->text(), before);
        }
        QTest::qWait(50);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(checked.count(), 0);
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // A cashier's panel (never shown to one by the shell, all the same) changes nothing.
    void readOnlyForOthers()
    {
        makePanel(false);
        QVERIFY(!m_panel->saveButton()->isEnabled());
        QVERIFY(!m_panel->engineControl()->isEnabled());
        QVERIFY(!m_panel->save());
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // "Проверить соединение" off the window's thread: a port where nothing listens says the server
    // does not answer; on the server's copy, the right password connects and a wrong one is named so.
    void checkConnection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing listens") << "away" << false << texts::server::notAnswering();
        QTest::newRow("right password") << "right" << true << texts::engineTab::connected();
        QTest::newRow("wrong password") << "wrong" << false << texts::server::wrongPassword();
        QTest::newRow("saved password") << "saved" << true << texts::engineTab::connected();
    }
    void checkConnection()
    {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        QFETCH(QString, said);
        if (how != u"away" && !testEngine::onServer())
            QSKIP("needs the run's database server: the server's copy of this test runs it");
        makePanel();
        if (how == u"away") {
            fill(m_panel, u"127.0.0.1"_s, portWhereNothingListens(), u"shop"_s, u"qelbo"_s, u"x"_s);
        } else {
            const testEngine::PasswordRole &r = testEngine::passwordRole();
            fill(m_panel, r.socket, r.port, r.database, r.role, how == u"wrong" ? u"wrong"_s : r.password);
            if (how == u"saved") {
                QVERIFY(m_panel->save());
                QCOMPARE(m_panel->passwordInput()->text(), QString());
            }
        }
        QSignalSpy checked(m_panel, &DatabasePanel::checked);
        QTest::mouseClick(m_panel->checkButton(), Qt::LeftButton);
        QCOMPARE(m_panel->statusLabel()->text(), texts::engineTab::checking());
        QTest::mouseClick(m_panel->checkButton(), Qt::LeftButton); // waits for the first
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 20000);
        QCOMPARE(checked.at(0).at(0).toBool(), ok);
        QVERIFY2(checked.at(0).at(1).toString().startsWith(said), qPrintable(checked.at(0).at(1).toString()));
        QCOMPARE(m_panel->statusLabel()->text(), said); // the server's words, if any, under it
        QTest::qWait(50);
        QCOMPARE(checked.count(), 1);
        if (how == u"wrong")
            shoot(m_window.get(), u"settings-database-wrong-password"_s);
    }

    // The start on a server that does not answer: its screen says so, a retry tries again and says the
    // same, and the settings in it may switch the till back to its file, which lets the start go on.
    void startOnAServerAway()
    {
        EngineChoice away;
        away.engine = EngineChoice::Engine::Server;
        away.server = ServerAddress { u"127.0.0.1"_s, portWhereNothingListens(), u"shop"_s, u"qelbo"_s };
        engineChoice::store(away);
        ServerStart screen(texts::server::notAnswering());
        screen.resize(760, 680);
        new ScanListener(&screen);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(screen.findChild<QLabel *>(u"serverStartText"_s)
                    ->text()
                    .contains(u"127.0.0.1:%1/shop"_s.arg(away.server.port)));
        shoot(&screen, u"start-server-away"_s);
        QSignalSpy attempted(&screen, &ServerStart::attempted);
        QSignalSpy finished(&screen, &ServerStart::finished);
        QTest::mouseClick(screen.retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(attempted.count(), 1, 20000);
        QVERIFY(screen.errorLabel()->text().startsWith(texts::server::notAnswering()));
        QCOMPARE(finished.count(), 0);

        QTest::mouseClick(screen.settingsButton(), Qt::LeftButton);
        QTRY_VERIFY(screen.panel()->isVisible());
        QCOMPARE(screen.panel()->choice().server, away.server);
        shoot(&screen, u"start-server-settings"_s);
        chooseSegment(screen.panel()->engineControl(), u"file"_s);
        QTest::mouseClick(screen.panel()->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!screen.takeDatabase());
        QCOMPARE(engineChoice::load().engine, EngineChoice::Engine::File);
    }

    // On the server's copy: a retry that reaches the server hands the opened database to the start,
    // with the schema migrated into the empty database.
    void startRetryReachesTheServer()
    {
        if (!testEngine::onServer())
            QSKIP("needs the run's database server: the server's copy of this test runs it");
        const testEngine::PasswordRole &r = testEngine::passwordRole();
        EngineChoice chosen;
        chosen.engine = EngineChoice::Engine::Server;
        chosen.server = ServerAddress { r.socket, r.port, r.database, r.role };
        engineChoice::store(chosen);
        passwordFile::store(engineChoice::passwordFilePath(), chosen.server, r.password);
        ServerStart screen(texts::server::notAnswering());
        screen.show();
        QSignalSpy finished(&screen, &ServerStart::finished);
        QTest::mouseClick(screen.retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        std::unique_ptr<Database> db = screen.takeDatabase();
        QVERIFY(db);
        QVERIFY(db->select(u"SELECT COUNT(*) AS n FROM products"_s).value(0).value(u"n").toLongLong() >= 0);
    }

    // On the server's copy: "Перенести данные на сервер" copies the till's file into the server the
    // fields name, and only the whole copy saves the choice, so that the next start works there.
    void moveCopiesTheFileThenSavesTheChoice()
    {
        if (!testEngine::onServer())
            QSKIP("needs the run's database server: the server's copy of this test runs it");
        const testEngine::PasswordRole &r = testEngine::passwordRole();
        HostDatabase::open(Storage::defaultDatabasePath())
            ->execute(u"INSERT INTO categories (name) VALUES ('Открытки')"_s);
        makePanel();
        fill(m_panel, r.socket, r.port, r.database, r.role, r.password);
        QTest::mouseClick(m_panel->moveButton(), Qt::LeftButton);
        auto *dialog = m_window->findChild<ShopTransferDialog *>();
        QVERIFY(dialog);
        QCOMPARE(engineChoice::load().engine, EngineChoice::Engine::File); // nothing saved before the copy
        QSignalSpy finished(dialog, &ShopTransferDialog::finished);
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
        QCOMPARE(engineChoice::load().engine, EngineChoice::Engine::Server);
        QVERIFY(passwordFile::holds(engineChoice::passwordFilePath(), engineChoice::load().server));
        QVERIFY(!m_panel->moveButton()->isVisible());
        const auto server = engineChoice::openServer(engineChoice::load());
        QCOMPARE(server->select(u"SELECT name FROM categories"_s).first().at(0).toString(), u"Открытки"_s);
    }

    // With the file chosen the start goes on at once, on the application's file.
    void fileStartsAtOnce()
    {
        const std::optional<Storage::Factory> engine = settleEngineAtStart();
        QVERIFY(engine.has_value());
        QVERIFY(!*engine);
    }
};

QTEST_MAIN(TestDatabasePanel)
#include "tst_database_panel.moc"
