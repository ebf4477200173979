/*
 * Drives the sign-in page with simulated keys and clicks and checks what it shows, sends and
 * reports. For each test init() builds a fresh window and page over one shared Storage, so
 * database contents outlive a test while form contents do not. A test usually points the settings
 * file at a service, fills the form, submits, and polls isBusy() until the attempt ends in an
 * error line or a signedIn signal collected in m_signedIn. StubService supplies held or canned
 * answers, and AccountServiceProcess the real ones. The mode has to be set before fill(), which
 * reads it to decide which fields to type into.
 */
#include "support/account_service_process.h"

#include "core/accounts/account_service.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/signin/login_page.h"
#include "support/config_folder.h"
#include "support/key_input.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A stand-in account service on a loopback port: it records what arrives and answers with a canned
// reply, or holds the connection without answering while the reply is empty.
class StubService : public QObject {
public:
    // Without a port argument listen() takes a free one, which url() reads back from the server.
    // Everything runs on the test's own event loop, so the stub accepts and answers only while a
    // test waits, for instance in QTRY_COMPARE or qWait().
    StubService()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained until it returns null. The sockets belong to m_server and are freed with it;
            // m_sockets only lets setReply() reach those still held.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                m_sockets << socket;
                // The signal comes whichever side closes, so a socket the stub has answered and
                // closed is counted too. The count speaks for the client alone only while no reply
                // is set.
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_disconnections; });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_received += socket->readAll();
                    if (!m_reply.isEmpty())
                        answer(socket);
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int connections() const { return m_connections; }
    // Connections the client closed or aborted.
    int disconnections() const { return m_disconnections; }
    QByteArray received() const { return m_received; }

    // Stores the complete raw response, then tries it on the sockets already held; later
    // connections get it from the readyRead handler. Content-Length counts the bytes of the body,
    // not its characters, so Cyrillic text has to arrive here already encoded, as the callers do
    // with toUtf8().
    void setReply(int status, const QByteArray &body)
    {
        m_reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // Connections held so far get the answer now.
        for (QTcpSocket *socket : std::as_const(m_sockets))
            answer(socket);
    }

private:
    // Reached both from readyRead and from setReply(), so one socket may come here several times.
    // The "answered" property keeps it to one reply, and the blank line that ends an HTTP header
    // has to have arrived before anything is written.
    void answer(QTcpSocket *socket)
    {
        if (socket->property("answered").toBool() || !m_received.contains("\r\n\r\n"))
            return;
        socket->setProperty("answered", true);
        socket->write(m_reply);
        // Closes only after the bytes just written have gone out, which matches the "Connection:
        // close" header.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    // Bytes of all connections in order of arrival; nothing clears it between requests.
    QByteArray m_received;
    // Empty means "hold the connection"; setReply() always fills it with at least a status line
    // and headers, even for an empty body.
    QByteArray m_reply;
    int m_connections = 0;
    int m_disconnections = 0;
};

// Redirects the next sign-in attempt by rewriting the address in the settings file. sync() writes
// the file out at once instead of leaving it to a later pass of the event loop.
void pointServiceAt(const QString &url)
{
    QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kAccountServiceKey), url);
    settings.sync();
}

// Finds the Field that wraps an input, which carries its error text. It looks at the direct parent
// only and gives null if that is no Field; callers use the result unchecked, so an extra widget
// between the two would crash the tests.
Field *fieldOf(QWidget *control)
{
    return qobject_cast<Field *>(control->parentWidget());
}

// Diagnostic lines of the sign-in screen, collected to prove what they do not contain.
QStringList g_log;
// The handler in place before collect(), put back by cleanupTestCase().
QtMessageHandler g_previous = nullptr;

// Keeps the messages whose category starts with "qelbo.login" and passes every message on, so the
// normal test output stays complete. g_previous is still null for a message that arrives between
// the installation of this handler and the assignment of its return value, hence the check.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category).startsWith("qelbo.login"))
        g_log << message;
    if (g_previous)
        g_previous(type, context, message);
}

// Used wherever a test needs an acceptable password, and searched for in g_log by
// failuresEndInTheErrorLine(), so it should stay a string that no log line would contain by
// chance.
const QString kPassword = QStringLiteral("Тайна-Ключ-77");

} // namespace

// The sign-in screen against a real database file, the real development account service, and a
// stub service for answers the real one never gives.
class TestLoginPage : public QObject {
    Q_OBJECT

    ConfigFolder m_dir;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // window and its page go before the Storage they point to, and the Storage before the folder
    // with its database file.
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child; the QPointer turns null when the window is replaced.
    QPointer<LoginPage> m_page;
    // Sessions reported since the last newPage(); its size tells how many sign-ins succeeded.
    QList<Session> m_signedIn;

    // Replaces the window, and with it the old page and whatever was typed there; the database
    // behind m_storage stays. signsInOfflineAfterOneOnlineSignIn() uses this to start over while
    // keeping the stored account.
    void newPage()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        m_page = new LoginPage(m_storage.get(), m_window.get());
        // The window has no layout, so the page has to be given its size by hand.
        m_page->resize(m_window->size());
        m_signedIn.clear();
        connect(m_page, &LoginPage::signedIn, this, [this](const Session &s) { m_signedIn << s; });
        m_window->show();
        // Focus and visibility checks mean something only once the window is on screen. A failure
        // here leaves this helper only, not the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Replaces the contents of the fields by typing, so the inputs get key events as from a user.
    // In Login mode name and shop are ignored, which lets callers pass them regardless; for
    // registration the mode must be set first.
    void fill(
        const QString &email, const QString &password, const QString &name = {}, const QString &shop = {})
    {
        auto set = [](TextInput *input, const QString &text) {
            input->lineEdit()->clear();
            typeText(input->lineEdit(), text);
        };
        set(m_page->emailInput(), email);
        set(m_page->passwordInput(), password);
        if (m_page->mode() == LoginPage::Mode::Register) {
            set(m_page->displayNameInput(), name);
            set(m_page->shopNameInput(), shop);
        }
    }

    // Empty when the card is exactly as tall as its content and no gap between its lines is wider
    // than the 18 px under the title; otherwise what is wrong.
    QString cardFit() const
    {
        QWidget *card = m_page->card();
        // A card with wrapping text has no single right height, so its layout is asked for the
        // height at the present width; otherwise the size hint serves.
        const int want
            = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
        if (card->height() != want)
            return QStringLiteral("card %1 px high, its content %2 px").arg(card->height()).arg(want);
        QList<QWidget *> lines;
        for (int i = 0; i < card->layout()->count(); ++i) {
            QWidget *w = card->layout()->itemAt(i)->widget();
            // Spacers and nested layouts have no widget and hidden lines take no room, so the gap
            // is measured between neighbours that can be seen.
            if (w && w->isVisible())
                lines << w;
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // bottom() is the last pixel row inside the widget, hence the extra 1. A line at y 20
            // that is 30 px high has bottom 49; with the next line at y 67 the gap is 67 - 49 - 1
            // = 17, which passes, while y 69 gives 19 and is reported.
            const int gap = lines.at(i)->y() - lines.at(i - 1)->geometry().bottom() - 1;
            if (gap > 18)
                return QStringLiteral("%1 px between %2 and %3")
                    .arg(gap)
                    .arg(lines.at(i - 1)->objectName(), lines.at(i)->objectName());
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Theme::instance()->forceScheme(ColorScheme::Light);
        // The path is captured by value because the Storage calls this function itself, after the
        // local expression is gone.
        m_storage = std::make_unique<Storage>(
            [path = m_dir.filePath(QStringLiteral("qelbo.db"))] { return HostDatabase::open(path); });
        g_previous = qInstallMessageHandler(collect);
    }

    // After this, messages logged during shutdown no longer reach collect() and the static g_log.
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the errors or text of another.
    void init() { newPage(); }

    void formRefusesBeforeSending_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shop");
        // Object name of the one input expected to complain; the test finds the widget by it.
        QTest::addColumn<QString>("faulty");

        const QString ok = QStringLiteral("anna@shop.ru");
        const QString name = QStringLiteral("Анна");
        const QString shop = QStringLiteral("Лавка");
        // The password rows mark the lower limit: five characters are refused here, while the rows
        // with "123456" expect the password field to stay without a message. The empty name and
        // shop of the login rows are never typed.
        QTest::newRow("login, 5-character password") << false << ok << "12345"
                                                     << ""
                                                     << ""
                                                     << "password";
        QTest::newRow("register, 5-character password")
            << true << ok << "12345" << name << shop << "password";
        QTest::newRow("login, no password") << false << ok << ""
                                            << ""
                                            << ""
                                            << "password";
        QTest::newRow("login, no address") << false << ""
                                           << "123456"
                                           << ""
                                           << ""
                                           << "email";
        QTest::newRow("login, no @") << false << "anna.shop.ru"
                                     << "123456"
                                     << ""
                                     << ""
                                     << "email";
        QTest::newRow("login, no domain") << false << "anna@"
                                          << "123456"
                                          << ""
                                          << ""
                                          << "email";
        QTest::newRow("login, space inside") << false << "an na@shop.ru"
                                             << "123456"
                                             << ""
                                             << ""
                                             << "email";
        QTest::newRow("register, no name") << true << ok << "123456"
                                           << "" << shop << "displayName";
        QTest::newRow("register, no shop") << true << ok << "123456" << name << ""
                                           << "shopName";
    }

    void formRefusesBeforeSending()
    {
        QFETCH(bool, registering);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(QString, shop);
        QFETCH(QString, faulty);

        StubService stub;
        // With an answer ready, a request sent by mistake would finish rather than hang, and would
        // still show in connections().
        stub.setReply(500, "{}");
        pointServiceAt(stub.url());
        if (registering)
            m_page->setMode(LoginPage::Mode::Register);
        fill(email, password, name, shop);
        QTest::keyClick(m_page->passwordInput()->lineEdit(), Qt::Key_Return);

        auto *faultyInput = m_page->findChild<TextInput *>(faulty);
        QVERIFY(faultyInput);
        QVERIFY2(!fieldOf(faultyInput)->error().isEmpty(), "the faulty field carries a message");
        QVERIFY(faultyInput->lineEdit()->hasFocus());
        // The name and shop inputs are checked in Login mode too: they exist there, only out of
        // use, and must not collect messages the user cannot see.
        for (TextInput *other : { m_page->emailInput(), m_page->passwordInput(), m_page->displayNameInput(),
                 m_page->shopNameInput() }) {
            if (other != faultyInput)
                QCOMPARE(fieldOf(other)->error(), QString());
        }
        QVERIFY(!m_page->isBusy());
        // A refused form speaks through its fields; the error line is left to attempts that were
        // really made.
        QCOMPARE(m_page->errorText(), QString());
        // Give a request every chance to go out; none may.
        QTest::qWait(200);
        QCOMPARE(stub.connections(), 0);

        // Putting the field right removes its message.
        typeText(faultyInput->lineEdit(), QStringLiteral("x"));
        // The edit itself clears the message, not a valid value: in the row without an address the
        // field now holds just "x", which submitting would refuse again.
        QCOMPARE(fieldOf(faultyInput)->error(), QString());
    }

    void registerModeOffersOnlyTheBookshop()
    {
        m_page->setMode(LoginPage::Mode::Register);
        SelectInput *types = m_page->businessTypeInput();
        QVERIFY(types->isVisible());
        QCOMPARE(types->value(), QStringLiteral("bookshop"));
        QCOMPARE(types->currentLabel(), QStringLiteral("Книжный магазин"));
        // All labels are compared in their order, the enabled ones by value, so the test fails
        // both when an option is added and when another one becomes selectable.
        QStringList labels, enabled;
        for (const SelectOption &o : types->options()) {
            labels << o.label;
            if (!o.disabled)
                enabled << o.value;
        }
        QCOMPARE(labels,
            (QStringList { QStringLiteral("Книжный магазин"), QStringLiteral("Розница"),
                QStringLiteral("Опт"), QStringLiteral("Производство") }));
        QCOMPARE(enabled, QStringList { QStringLiteral("bookshop") });
        // Takes the last label among the field's descendants as the hint, so it depends on the
        // order in which Field creates its children.
        QCOMPARE(fieldOf(types)->findChildren<QLabel *>().last()->text(),
            QStringLiteral("Пока доступен только книжный магазин"));
        m_page->setMode(LoginPage::Mode::Login);
        QVERIFY(!types->isVisible());
    }

    void cardFitsWhileCorrecting_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::newRow("login") << false;
        QTest::newRow("register") << true;
    }

    // After a refused submit every field complains; as the user puts the fields right one keystroke
    // at a time, each complaint goes and the card shrinks with it, its lines never spreading apart.
    void cardFitsWhileCorrecting()
    {
        QFETCH(bool, registering);
        if (registering)
            m_page->setMode(LoginPage::Mode::Register);
        QVERIFY2(cardFit().isEmpty(), qPrintable(cardFit()));
        // The card must keep this top edge during the corrections, so that it shrinks from below
        // and the fields do not move under the user's hands.
        const int cardTop = m_page->card()->y();
        m_page->submit();
        // Delivers the posted layout requests without running the whole event loop, so the card is
        // measured right after the layout has settled.
        QCoreApplication::sendPostedEvents();
        // Makes sure the submit was refused and messages are showing; without them the checks
        // below would pass with nothing to shrink.
        QVERIFY(!fieldOf(m_page->emailInput())->error().isEmpty());
        QVERIFY2(cardFit().isEmpty(), qPrintable(cardFit()));

        QList<TextInput *> inputs;
        if (registering)
            inputs << m_page->displayNameInput() << m_page->shopNameInput();
        inputs << m_page->emailInput() << m_page->passwordInput();
        for (TextInput *input : std::as_const(inputs)) {
            // The first key takes the message away and shrinks the card; the second shows that an
            // edit with no message left changes nothing.
            for (const QString &key : { QStringLiteral("а"), QStringLiteral("б") }) {
                typeText(input->lineEdit(), key);
                // As the user sees it: after the pending layout work, before anything else happens.
                QCoreApplication::sendPostedEvents();
                QCOMPARE(fieldOf(input)->error(), QString());
                QVERIFY2(
                    cardFit().isEmpty(), qPrintable(input->objectName() + QStringLiteral(": ") + cardFit()));
                QCOMPARE(m_page->card()->y(), cardTop);
            }
        }
    }

    void busyShowsProgressAndCancels_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("login, Escape") << false << true;
        QTest::newRow("login, Отмена") << false << false;
        QTest::newRow("register, Escape") << true << true;
        QTest::newRow("register, Отмена") << true << false;
    }

    // A service that accepts the connection and never answers: the screen says it is working, the
    // user can stop waiting, nothing moves meanwhile, and the next attempt goes out afresh.
    void busyShowsProgressAndCancels()
    {
        QFETCH(bool, registering);
        QFETCH(bool, byEscape);
        StubService silent;
        pointServiceAt(silent.url());
        if (registering)
            m_page->setMode(LoginPage::Mode::Register);
        fill(QStringLiteral("anna@shop.ru"), kPassword, QStringLiteral("Анна"), QStringLiteral("Лавка"));
        // Kept from before the attempt, to compare both while it runs and after it is cancelled.
        const QString idle = m_page->submitButton()->text();
        const QRect card = m_page->card()->geometry();
        QTest::keyClick(m_page->passwordInput()->lineEdit(), Qt::Key_Return);

        // Checked with no wait after the key press, so the page has to turn busy within the key
        // event itself, before any network traffic.
        QVERIFY(m_page->isBusy());
        QCOMPARE(m_page->submitButton()->text(),
            registering ? QStringLiteral("Регистрация…") : QStringLiteral("Вход…"));
        QVERIFY(!m_page->submitButton()->isEnabled());
        QVERIFY(m_page->cancelButton()->isVisible());
        QVERIFY(m_page->cancelButton()->isEnabled());
        QCOMPARE(m_page->cancelButton()->text(), QStringLiteral("Отмена"));
        QVERIFY(!m_page->switchButton()->isVisible());
        // The cancel button appears as the switch button goes, and the card must neither grow nor
        // move because of it.
        QCOMPARE(m_page->card()->geometry(), card);
        QTRY_COMPARE(silent.connections(), 1);
        // The connection is accepted but unanswered; the page must go on waiting rather than take
        // that for a result.
        QTest::qWait(100);
        QVERIFY(m_page->isBusy());

        if (byEscape)
            QTest::keyClick(m_page->passwordInput()->lineEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(m_page->cancelButton(), Qt::LeftButton);
        QVERIFY(!m_page->isBusy());
        QCOMPARE(m_page->submitButton()->text(), idle);
        QVERIFY(m_page->submitButton()->isEnabled());
        QVERIFY(!m_page->cancelButton()->isVisible());
        QVERIFY(m_page->switchButton()->isVisible());
        // Cancelling is the user's choice and leaves no error, and the form is kept for another
        // try.
        QCOMPARE(m_page->errorText(), QString());
        QCOMPARE(m_page->card()->geometry(), card);
        QCOMPARE(m_page->passwordInput()->text(), kPassword);
        // The request is dropped, not left hanging.
        QTRY_COMPARE(silent.disconnections(), 1);

        // Escape while idle does nothing; the next attempt goes out and its answer is shown.
        QTest::keyClick(m_page->passwordInput()->lineEdit(), Qt::Key_Escape);
        m_page->submit();
        QVERIFY(m_page->isBusy());
        // A second connection shows that the new attempt does not reuse the cancelled one. Only
        // then is the reply set, which releases the held socket.
        QTRY_COMPARE(silent.connections(), 2);
        silent.setReply(401, QStringLiteral("{\"error\":\"Аккаунт заблокирован\"}").toUtf8());
        QTRY_VERIFY(!m_page->isBusy());
        QCOMPARE(m_page->errorText(), QStringLiteral("Аккаунт заблокирован"));
        QVERIFY(m_signedIn.isEmpty());
    }

    // A role the application does not know is explained in words, not as the table's CHECK error,
    // and nothing is stored: the same address still cannot sign in offline.
    void unknownRoleIsExplained()
    {
        StubService odd;
        // A well-formed success in which only the role "manager" is unfamiliar, so the refusal can
        // come from nothing else.
        odd.setReply(200,
            QStringLiteral("{\"token\":\"t\",\"user\":{\"id\":\"u9\",\"email\":\"odd@shop.ru\","
                           "\"displayName\":\"Олег\",\"role\":\"manager\"},\"shop\":{\"name\":\"Лавка\"}}")
                .toUtf8());
        pointServiceAt(odd.url());
        fill(QStringLiteral("odd@shop.ru"), kPassword);
        m_page->submit();
        QTRY_VERIFY(!m_page->isBusy());
        const QString error = m_page->errorText();
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось войти: ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("«manager»")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("CHECK")), qPrintable(error));
        QVERIFY(m_signedIn.isEmpty());

        // Nothing listens on port 1: the service is unreachable and the local check has no verifier.
        pointServiceAt(QStringLiteral("http://127.0.0.1:1"));
        // The form still holds the same address and password, so had the refused reply been
        // stored, this attempt could succeed offline.
        m_page->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->isBusy(), 60000);
        QCOMPARE(m_page->errorText(), texts::auth::serverError());
    }

    // One attempt at a time, and every way it can fail ends in the error line with the form kept.
    void failuresEndInTheErrorLine()
    {
        StubService stub;
        pointServiceAt(stub.url());
        // Drops lines left by earlier tests, so the password search at the end covers this test's
        // attempts only.
        g_log.clear();
        fill(QStringLiteral("anna@shop.ru"), kPassword);
        QCOMPARE(m_page->submitButton()->text(), QStringLiteral("Войти"));
        QTest::keyClick(m_page->passwordInput()->lineEdit(), Qt::Key_Return);
        QVERIFY(m_page->isBusy());
        QVERIFY(!m_page->submitButton()->isEnabled());
        QTRY_COMPARE(stub.connections(), 1);
        // Return in another field is a second way to submit; while the first attempt is held it
        // must not open a connection. The stub has no reply yet, so the page is sure to be busy
        // still.
        QTest::keyClick(m_page->emailInput()->lineEdit(), Qt::Key_Return);
        QTest::qWait(200);
        QCOMPARE(stub.connections(), 1);

        // The service's own reason, as it came.
        stub.setReply(401, QStringLiteral("{\"error\":\"Аккаунт заблокирован\"}").toUtf8());
        QTRY_VERIFY(!m_page->isBusy());
        QCOMPARE(m_page->errorText(), QStringLiteral("Аккаунт заблокирован"));
        QVERIFY(m_page->submitButton()->isEnabled());
        QCOMPARE(m_page->emailInput()->text(), QStringLiteral("anna@shop.ru"));
        QCOMPARE(m_page->passwordInput()->text(), kPassword);

        // The mode switch keeps both the form and the old error line.
        m_page->switchButton()->click();
        QCOMPARE(m_page->mode(), LoginPage::Mode::Register);
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("loginTitle"))->text(),
            QStringLiteral("Qelbo · Регистрация"));
        QCOMPARE(m_page->submitButton()->text(), QStringLiteral("Зарегистрироваться"));
        QCOMPARE(m_page->switchButton()->text(), QStringLiteral("Уже есть аккаунт? Войти"));
        QCOMPARE(m_page->emailInput()->text(), QStringLiteral("anna@shop.ru"));
        QCOMPARE(m_page->errorText(), QStringLiteral("Аккаунт заблокирован"));
        // Back to Login, so that the next attempt is a sign-in with the form as it was.
        m_page->switchButton()->click();
        QCOMPARE(m_page->switchButton()->text(), QStringLiteral("Нет аккаунта? Зарегистрироваться"));

        // A success status with an unusable body is an unexpected error, described.
        StubService broken;
        broken.setReply(200, "<html>ok</html>");
        // The same page must reach the new stub, so the address has to be read for each attempt
        // and not once when the page is built.
        pointServiceAt(broken.url());
        m_page->submit();
        QTRY_VERIFY(!m_page->isBusy());
        QVERIFY2(m_page->errorText().startsWith(QStringLiteral("Не удалось войти: ")),
            qPrintable(m_page->errorText()));
        // The prefix alone would not do: some description has to follow it.
        QVERIFY(m_page->errorText().size() > QStringLiteral("Не удалось войти: ").size());

        // An empty log would let the loop below pass without having searched anything.
        QVERIFY(!g_log.isEmpty());
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        // Proves the attempt reached the stub, so the error above came from the unusable body and
        // not from a failed connection.
        QVERIFY(!broken.received().isEmpty());
    }

    // Online once, then offline: the local verifier decides, and an unknown address is "unreachable".
    void signsInOfflineAfterOneOnlineSignIn()
    {
        AccountServiceProcess service(m_dir.filePath(QStringLiteral("accounts.db")));
        // start() returns an empty string on success and otherwise the reason, which becomes the
        // failure text.
        const QString started = service.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // Registration serves as the one online sign-in; it leaves in m_storage what the offline
        // attempts below are checked against.
        m_page->switchButton()->click();
        fill(QStringLiteral("owner@lavka.ru"), kPassword, QStringLiteral("Анна Книжникова"),
            QStringLiteral("Книжная лавка"));
        m_page->submitButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_signedIn.size(), 1, 60000);
        QCOMPARE(m_signedIn.first().user.role, QStringLiteral("owner"));
        QCOMPARE(m_signedIn.first().user.display_name, QStringLiteral("Анна Книжникова"));
        QCOMPARE(m_signedIn.first().shop.value(u"name").toString(), QStringLiteral("Книжная лавка"));
        QCOMPARE(m_page->errorText(), QString());
        // An online sign-in passes without a toast, in contrast to the offline one at the end.
        QCOMPARE(ToastHost::forWindow(m_window.get())->toasts().size(), 0);

        service.stop();
        newPage();
        // One offline attempt with the exact error line expected. The pair separates two cases: a
        // known address with a wrong password is refused locally, while for an unknown one nothing
        // can be decided and the unreachable server is named.
        struct Attempt {
            QString email;
            QString password;
            QString error;
        };
        const QList<Attempt> attempts {
            { QStringLiteral("owner@lavka.ru"), QStringLiteral("wrong-pass"),
                QStringLiteral("Неверная почта или пароль") },
            { QStringLiteral("nobody@lavka.ru"), kPassword, texts::auth::serverError() },
        };
        for (const Attempt &a : attempts) {
            fill(a.email, a.password);
            m_page->submit();
            QTRY_VERIFY_WITH_TIMEOUT(!m_page->isBusy(), 60000);
            QCOMPARE(m_page->errorText(), a.error);
            QVERIFY(m_signedIn.isEmpty());
        }

        // Registration has no offline path.
        m_page->setMode(LoginPage::Mode::Register);
        fill(QStringLiteral("new@lavka.ru"), kPassword, QStringLiteral("Борис"),
            QStringLiteral("Вторая лавка"));
        m_page->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->isBusy(), 60000);
        QCOMPARE(m_page->errorText(), texts::auth::serverError());

        m_page->setMode(LoginPage::Mode::Login);
        fill(QStringLiteral("  Owner@Lavka.RU "), kPassword);
        m_page->submit();
        QTRY_COMPARE_WITH_TIMEOUT(m_signedIn.size(), 1, 60000);
        QCOMPARE(m_signedIn.first().user.email, QStringLiteral("owner@lavka.ru"));
        // The fallback is said out loud, once.
        QStringList toasts;
        for (Toast *t : ToastHost::forWindow(m_window.get())->toasts())
            toasts << t->text();
        // The whole list is compared, so a toast still showing from the failed attempts in this
        // same window would fail the test as well.
        QCOMPARE(toasts, QStringList { QStringLiteral("Сервер недоступен, вход без сети") });
    }

    // For looking at, not for checking: with QELBO_SCREENSHOTS naming a folder, the card after a
    // refused submit and one corrected field is written there in both schemes and both modes.
    void renderScreens()
    {
        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set QELBO_SCREENSHOTS to a folder to get the screens as PNG files");
        QDir().mkpath(folder);
        // Two schemes, two modes and three states give twelve files, such as
        // signin-login-refused-light.png.
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            const QString suffix
                = scheme == ColorScheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
            for (const bool registering : { false, true }) {
                newPage();
                // A style sheet is not applied anew when a property changes, so the style is taken
                // off and put on again below. A plain QWidget also needs WA_StyledBackground
                // before it paints a background from a style sheet.
                m_window->setProperty("themeRole", QStringLiteral("window"));
                m_window->setAttribute(Qt::WA_StyledBackground);
                m_window->style()->unpolish(m_window.get());
                m_window->style()->polish(m_window.get());
                const QString mode = registering ? QStringLiteral("register") : QStringLiteral("login");
                if (registering)
                    m_page->setMode(LoginPage::Mode::Register);
                // The form is still empty, so this submit is refused and brings up the field
                // messages for the first picture.
                m_page->submit();
                QTest::qWait(50);
                QVERIFY(m_window->grab().save(
                    QStringLiteral("%1/signin-%2-refused-%3.png").arg(folder, mode, suffix)));
                typeText(m_page->emailInput()->lineEdit(), QStringLiteral("a"));
                if (registering)
                    typeText(m_page->displayNameInput()->lineEdit(), QStringLiteral("А"));
                QTest::qWait(50);
                QVERIFY(m_window->grab().save(
                    QStringLiteral("%1/signin-%2-correcting-%3.png").arg(folder, mode, suffix)));
                // Without a reply the stub holds the request, which keeps the page in its busy
                // state for the third picture.
                StubService silent;
                pointServiceAt(silent.url());
                fill(QStringLiteral("anna@shop.ru"), kPassword, QStringLiteral("Анна"),
                    QStringLiteral("Лавка"));
                m_page->submit();
                QTest::qWait(50);
                QVERIFY(m_window->grab().save(
                    QStringLiteral("%1/signin-%2-busy-%3.png").arg(folder, mode, suffix)));
                // Ends the held attempt while the stub still exists; it is destroyed at the end of
                // this pass.
                m_page->cancel();
            }
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
};

// Supplies main() with a QApplication and runs the private slots. As the Q_OBJECT class is defined
// in a .cpp file, the moc output has to be included after it.
QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
