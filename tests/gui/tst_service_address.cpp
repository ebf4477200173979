// The account service address that an installed copy asks for at its first start: https anywhere,
// plain http only on this machine, kept in settings.ini of the configuration folder, and the address
// that the next start's requests go to.
#include "support/config_folder.h"

#include "core/accounts/account_service.h"
#include "core/base/texts.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"
#include "gui/signin/service_address_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

// Drives the dialog that takes the account service address, then checks what was kept and where
// requests go. The cases run on a configuration folder and a shown window that init() makes anew
// and cleanup() drops, so one case's settings never reach the next. rules() feeds typed texts
// through the dialog and compares the complaint or the stored value; the other test submits an
// address of a local TCP server and sends it a login request. Both read the result through
// storedValue() or the same functions that the program asks for its address.
class TestServiceAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rules_data();
    void rules();
    void storedAddressServesTheNextStart();

private:
    // Types the address into a fresh dialog and presses "Сохранить".
    ServiceAddressDialog *submit(const QString &address);
    // The value read straight from the settings file, empty when the key is absent.
    QString storedValue() const;

    // Declared before the window, so that without cleanup() the folder would still outlive the
    // dialogs in the window.
    std::unique_ptr<ConfigFolder> m_config;
    std::unique_ptr<QWidget> m_window;
};

void TestServiceAddress::init()
{
    // The folder comes first: what follows may already ask for the configuration.
    m_config = std::make_unique<ConfigFolder>();
    QVERIFY(m_config->isValid());
    Theme::instance();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestServiceAddress::cleanup()
{
    // The window takes its dialogs along while the folder they write to is still there.
    m_window.reset();
    m_config.reset();
}

// The window owns the returned dialog; a caller may delete it earlier.
ServiceAddressDialog *TestServiceAddress::submit(const QString &address)
{
    auto *dialog = new ServiceAddressDialog(m_window.get());
    dialog->open();
    dialog->addressInput()->lineEdit()->setText(address);
    auto *save = dialog->findChild<Button *>(u"serviceAddressSave"_s);
    // A missing button leaves the address unsent, which the caller then sees as a service that is
    // not configured.
    if (save)
        QTest::mouseClick(save, Qt::LeftButton);
    return dialog;
}

QString TestServiceAddress::storedValue() const
{
    // A new QSettings for each call, so the answer is what the file holds and not what a test
    // remembers.
    const QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
    return settings.value(QLatin1String(kAccountServiceKey)).toString();
}

void TestServiceAddress::rules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty when refused
    QTest::addColumn<QString>("error"); // empty when accepted, else which complaint

    QTest::newRow("https") << u"https://accounts.qelbo.ru"_s << u"https://accounts.qelbo.ru"_s << QString();
    QTest::newRow("https, blanks and slash")
        << u"  https://accounts.qelbo.ru:8443/  "_s << u"https://accounts.qelbo.ru:8443"_s << QString();
    QTest::newRow("http on 127.0.0.1")
        << u"http://127.0.0.1:8787"_s << u"http://127.0.0.1:8787"_s << QString();
    QTest::newRow("http on localhost")
        << u"http://localhost:9000"_s << u"http://localhost:9000"_s << QString();
    // An IPv6 host keeps its brackets, which part it from the port.
    QTest::newRow("http on ::1") << u"http://[::1]:8787"_s << u"http://[::1]:8787"_s << QString();
    QTest::newRow("http in the local network") << u"http://192.168.1.10:8787"_s << QString() << u"insecure"_s;
    QTest::newRow("http on the internet") << u"http://accounts.qelbo.ru"_s << QString() << u"insecure"_s;
    // The host has to match as a whole; comparing only its beginning would let this name pass as
    // local.
    QTest::newRow("http on a name that starts like localhost")
        << u"http://localhost.qelbo.ru"_s << QString() << u"insecure"_s;
    QTest::newRow("another scheme") << u"ftp://accounts.qelbo.ru"_s << QString() << u"bad"_s;
    QTest::newRow("no host") << u"https://"_s << QString() << u"bad"_s;
    // Blanks count as an empty field, so the complaint is the form's "required" and not a bad
    // address.
    QTest::newRow("nothing") << u"   "_s << QString() << u"required"_s;
}

void TestServiceAddress::rules()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, error);

    auto *dialog = new ServiceAddressDialog(m_window.get());
    // Attached before the click, or a signal sent during the click would be missed.
    QSignalSpy storedSpy(dialog, &ServiceAddressDialog::stored);
    dialog->open();
    dialog->addressInput()->lineEdit()->setText(typed);
    QTest::mouseClick(dialog->findChild<Button *>(u"serviceAddressSave"_s), Qt::LeftButton);
    auto *field = dialog->findChild<Field *>();
    QVERIFY(field);

    if (error.isEmpty()) {
        QCOMPARE(field->error(), QString());
        QCOMPARE(storedSpy.count(), 1);
        QCOMPARE(storedValue(), stored);
        QVERIFY(isAccountServiceConfigured());
        QCOMPARE(accountServiceAddress(), QUrl(stored));
        QVERIFY(QFile::exists(m_config->filePath(u"settings.ini"_s)));
    } else {
        const QString file = accountServiceSettingsPath();
        const QString key = QLatin1String(kAccountServiceKey);
        // Two of the complaints quote the text as typed, with the file and the key; "required" has
        // no such parts.
        const QString expected = error == u"insecure"_s
            ? texts::errors::insecureServiceAddress(typed, file, key)
            : error == u"bad"_s ? texts::errors::badServiceAddress(typed, file, key)
                                : texts::forms::required();
        QCOMPARE(field->error(), expected);
        QCOMPARE(storedSpy.count(), 0);
        // A refused address must leave no trace in the file, or the next start would take it for
        // configured.
        QVERIFY(storedValue().isEmpty());
        // Typing again clears the complaint.
        QTest::keyClick(dialog->addressInput()->lineEdit(), Qt::Key_A);
        QCOMPARE(field->error(), QString());
    }
}

void TestServiceAddress::storedAddressServesTheNextStart()
{
    // A stand-in service on this machine that answers every request with an empty JSON object.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // The socket is captured by value, because the outer variable is gone when the data
        // arrives; the request buffer is shared by reference with the test.
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            request += socket->readAll();
            // TCP may deliver the request in pieces; the answer waits for the blank line that ends
            // the headers.
            if (!request.contains("\r\n\r\n"))
                return;
            // The length of 2 covers exactly the body "{}".
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                          "Connection: close\r\n\r\n{}");
            socket->disconnectFromHost();
        });
    });
    const QString address = u"http://127.0.0.1:%1"_s.arg(server.serverPort());
    // The added slash has to be gone again when the address is read back below.
    ServiceAddressDialog *dialog = submit(address + u"/"_s);
    QCOMPARE(dialog->findChild<Field *>()->error(), QString());
    delete dialog;

    // The next start reads settings.ini afresh: nothing left to ask, and requests go there.
    QVERIFY(isAccountServiceConfigured());
    QCOMPARE(accountServiceAddress(), QUrl(address));
    bool answered = false;
    QString failure;
    QObject context;
    callAccountService(
        &context, u"/api/login"_s, { { u"email"_s, u"anna@qelbo.ru"_s }, { u"password"_s, u"секрет"_s } },
        [&](const QJsonObject &) { answered = true; }, [&](const AccountFailure &f) { failure = f.message; });
    // Either outcome ends the wait, so a failure is reported with its own message instead of a
    // timeout.
    QTRY_VERIFY2(answered || !failure.isEmpty(), "no answer");
    QVERIFY2(answered, qPrintable(failure));
    // The path follows the host directly; a slash left over from the stored address would show
    // here as "//api/login".
    QVERIFY2(request.startsWith("POST /api/login HTTP/1.1\r\n"), request.constData());
    QVERIFY(request.contains("anna@qelbo.ru"));
}

QTEST_MAIN(TestServiceAddress)
#include "tst_service_address.moc"
