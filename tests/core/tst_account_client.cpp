/*
 * Tests the account service client, and the sign-in and registration built on it, against an HTTP
 * server inside the same process. A test sets the stub's canned reply, starts a call and runs the
 * event loop until a callback marks the Outcome as done, then compares the outcome with what the
 * stub kept. The stub lives on the test's own thread, so it serves nothing unless that loop runs.
 * init() writes the stub's address to the settings file before each test; a test that needs
 * another address overwrites it afterwards.
 */
#include "core/accounts/account_service.h"
#include "core/accounts/sign_in.h"
#include "core/base/app_info.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "support/config_folder.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A loopback HTTP server that answers every request with one canned reply and keeps what it got.
class StubServer : public QObject {
public:
    // Raw bytes, status line and headers included; set before the call, since it is written as
    // soon as a request is complete.
    QByteArray reply;
    QByteArray head; // request line and headers
    QByteArray body;
    // Counts requests that arrived in full. It is never reset, so a test compares it with an
    // earlier value.
    int requests = 0;

    StubServer()
    {
        // Port 0 lets the system pick a free port, which address() reads back, so the test does
        // not depend on a fixed port being free.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        // A request may come in several pieces, so the bytes gather in a buffer of this
        // connection's own, kept alive by the lambda that holds it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Until the blank line that ends the headers is in, each call returns and waits for
            // more bytes.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            // "content-length:" has 15 characters, so mid(15) leaves the number, and trimmed()
            // drops the blank and the \r that split('\n') leaves. Without this header the length
            // stays 0 and the request ends with its headers.
            for (const QByteArray &line : buffer->left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 stands for the \r\n\r\n itself: headers ending at 100 with a body of 20 bytes
            // need 124 bytes in the buffer.
            if (buffer->size() < end + 4 + length)
                return;
            // Stored before the reply is written, so a test that has its answer finds the request
            // here.
            head = buffer->left(end);
            body = buffer->mid(end + 4, length);
            ++requests;
            socket->write(reply);
            // Qt closes the socket only after the pending bytes are written, so the reply is not
            // cut short.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

// Content-Length is counted in bytes of the encoded text, not in letters: "{}" gives 2, and a
// Cyrillic letter in UTF-8 adds 2. An empty contentType leaves that header out altogether.
// "Connection: close" agrees with the stub, which hangs up after one reply.
QByteArray httpReply(const QByteArray &statusLine, const QByteArray &contentType, const QByteArray &content)
{
    QByteArray reply = "HTTP/1.1 " + statusLine + "\r\n";
    if (!contentType.isEmpty())
        reply += "Content-Type: " + contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n"
        + content;
    return reply;
}

// What the callbacks leave behind. A success fills answer or session, a failure only failure. The
// callbacks set done last, as it is what the waits watch; a wait that runs out leaves it false.
struct Outcome {
    bool done = false;
    std::optional<QJsonObject> answer;
    std::optional<Session> session;
    AccountFailure failure;
};

// The folder and the stub are shared by all the tests, so a test sets the reply it depends on, and
// each one that opens a database uses a file name of its own.
class TestAccountClient : public QObject {
    Q_OBJECT

    ConfigFolder m_dir;
    StubServer m_stub;

    // Uses the client's own settings path and key. The QSettings object writes to disk when it is
    // destroyed on return, so a call made afterwards finds the new address.
    void configure(const QString &address)
    {
        QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
        settings.setValue(QLatin1String(kAccountServiceKey), address);
    }

    // Waits for a callback; the derivation and a slow sanitizer build both take their time.
    static bool wait(const Outcome &outcome)
    {
        // Runs the event loop, which lets the stub serve and the callbacks arrive; returns once
        // done is set or after 60 seconds.
        return QTest::qWaitFor([&] { return outcome.done; }, 60000);
    }

    // Makes one request and waits for its end. The callbacks write into the local outcome by
    // reference, so the function must not return earlier. The context dies on return and takes a
    // request that outlasted the wait with it, the rule that contextGoneDropsTheAnswer() checks.
    Outcome call(const QString &path, const AccountRequest &request)
    {
        Outcome outcome;
        QObject context;
        callAccountService(
            &context, path, request,
            [&](const QJsonObject &answer) {
                outcome.answer = answer;
                outcome.done = true;
            },
            [&](const AccountFailure &failure) {
                outcome.failure = failure;
                outcome.done = true;
            });
        // Never synchronously: a caller sets its busy mark after calling.
        if (outcome.done)
            qFatal("callAccountService answered before returning");
        wait(outcome);
        return outcome;
    }

    // The two sign-in paths a screen takes, waited for; the outcome carries the session or the failure.
    Outcome signIn(Storage &storage, const QString &email, const QString &password)
    {
        // Both callbacks hold a reference to this object, so it has to stay in place until one of
        // them has run.
        Outcome outcome;
        login(storage, email, password, sessionCallback(outcome), failureCallback(outcome));
        wait(outcome);
        return outcome;
    }

    Outcome signUp(Storage &storage, const RegistrationForm &form)
    {
        Outcome outcome;
        registerAccount(storage, form, sessionCallback(outcome), failureCallback(outcome));
        wait(outcome);
        return outcome;
    }

    // The returned function refers to the caller's Outcome rather than owning one, so the Outcome
    // must outlive it.
    static std::function<void(const Session &)> sessionCallback(Outcome &outcome)
    {
        return [&outcome](const Session &session) {
            outcome.session = session;
            outcome.done = true;
        };
    }

    // Leaves session empty, which is how the tests tell a failed sign-in from a successful one.
    static std::function<void(const AccountFailure &)> failureCallback(Outcome &outcome)
    {
        return [&outcome](const AccountFailure &failure) {
            outcome.failure = failure;
            outcome.done = true;
        };
    }

private Q_SLOTS:
    // Runs once before the tests; if it fails, Qt Test runs none of them, as their database files
    // would have no folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Runs before every test and every data row, so the address set by
    // insecureAddressRefusedAtCallTime() does not reach the next test.
    void init() { configure(m_stub.address()); }

    // Members in the documented order, texts as typed: no trimming, no case change, real escaping.
    void requestWireFormat()
    {
        m_stub.reply = httpReply("200 OK", "application/json", "{}");
        // The request is a list of pairs and keeps the order written here. A QJsonObject would
        // sort its keys and put businessType first.
        const AccountRequest request {
            { QStringLiteral("email"), QStringLiteral("  Anna@Shop.RU ") },
            { QStringLiteral("password"), QStringLiteral("p\"a\\s\ts ё") },
            { QStringLiteral("displayName"), QStringLiteral("Анна") },
            { QStringLiteral("shopName"), QStringLiteral("Лавка \"Мир\"\n") },
            { QStringLiteral("businessType"), QStringLiteral("bookshop") },
        };
        const Outcome outcome = call(QStringLiteral("/api/register"), request);
        QVERIFY(outcome.answer);
        QVERIFY2(m_stub.head.startsWith("POST /api/register HTTP/1.1\r\n"), m_stub.head.constData());
        // Header names may come in any case, so the head is lowered before the search. The closing
        // \r\n also rules out a charset parameter after the type.
        QVERIFY2(m_stub.head.toLower().contains("\r\ncontent-type: application/json\r\n"),
            m_stub.head.constData());
        // Escapes as JSON writes them: \" \\ \t \n; everything else as UTF-8.
        QCOMPARE(m_stub.body,
            QByteArray("{\"email\":\"  Anna@Shop.RU \",\"password\":\"p\\\"a\\\\s\\ts ё\","
                       "\"displayName\":\"Анна\",\"shopName\":\"Лавка \\\"Мир\\\"\\n\","
                       "\"businessType\":\"bookshop\"}"));
        // The same text parses back to the same values.
        const QJsonObject parsed = QJsonDocument::fromJson(m_stub.body).object();
        // Entries 1 and 3 are the password and the shop name, the two texts with characters that
        // need escaping.
        QCOMPARE(parsed.value(u"password").toString(), request.at(1).second);
        QCOMPARE(parsed.value(u"shopName").toString(), request.at(3).second);
    }

    // Each row pairs a raw reply with what must come of it. An error status or a redirect gives an
    // Account failure, with the server's error text or else "HTTP" and the status; a reply that is
    // not HTTP gives a Network failure. A 200 counts as answered whatever its body. In answered
    // rows kind and message are only fillers, which answers() does not check.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("answer");
        const int account = int(AccountFailure::Kind::Account);
        const int network = int(AccountFailure::Kind::Network);

        QTest::newRow("401 with JSON error")
            << httpReply("401 Unauthorized", "application/json", R"({"error":"Неверная почта или пароль"})")
            << false << account << QStringLiteral("Неверная почта или пароль") << QByteArray();
        QTest::newRow("502 with HTML")
            << httpReply("502 Bad Gateway", "text/html", "<html><h1>502</h1></html>") << false << account
            << QStringLiteral("HTTP 502") << QByteArray();
        // A null error, like the blank one in the next row, counts as no text, so the status is
        // shown instead.
        QTest::newRow("500 with error null")
            << httpReply("500 Internal Server Error", "application/json", R"({"error":null})") << false
            << account << QStringLiteral("HTTP 500") << QByteArray();
        QTest::newRow("409 with blank error")
            << httpReply("409 Conflict", "application/json", R"({"error":" "})") << false << account
            << QStringLiteral("HTTP 409") << QByteArray();
        // A 307 asks for the same POST to be repeated at the new address, so following it would
        // send the password to another host. The target lies in a range reserved for
        // documentation.
        QTest::newRow("redirect is not followed")
            << QByteArray("HTTP/1.1 307 Temporary Redirect\r\nLocation: http://192.0.2.1/api/login\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n")
            << false << account << QStringLiteral("HTTP 307") << QByteArray();
        // The expected text has token before user, the reverse of the reply, because QJsonObject
        // keeps its keys sorted.
        QTest::newRow("200 with JSON")
            << httpReply("200 OK", "application/json", R"({"user":{"id":7},"token":"t"})") << true << 0
            << QString() << QByteArray(R"({"token":"t","user":{"id":7}})");
        // Plain text, an empty body and a JSON array all become an empty object here; it is left
        // to the sign-in to miss the user in it.
        QTest::newRow("200 not JSON") << httpReply("200 OK", "text/plain", "Hello, world") << true << 0
                                      << QString() << QByteArray("{}");
        QTest::newRow("200 empty") << httpReply("200 OK", QByteArray(), QByteArray()) << true << 0
                                   << QString() << QByteArray("{}");
        QTest::newRow("200 JSON array")
            << httpReply("200 OK", "application/json", "[1,2]") << true << 0 << QString() << QByteArray("{}");
        // The stub writes nothing and hangs up; in the next row it sends bytes that are no HTTP
        // status line. Both end in the fixed message "network".
        QTest::newRow("closed without a word")
            << QByteArray() << false << network << QStringLiteral("network") << QByteArray();
        QTest::newRow("not HTTP at all") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << false << network
                                         << QStringLiteral("network") << QByteArray();
    }

    void answers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, answered);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QByteArray, answer);
        m_stub.reply = reply;
        const Outcome outcome = call(QStringLiteral("/api/login"),
            { { QStringLiteral("email"), QStringLiteral("a@b.ru") },
                { QStringLiteral("password"), QStringLiteral("secret1") } });
        // Checked first, because a wait that ran out also leaves answer empty and would otherwise
        // pass for a failure.
        QVERIFY(outcome.done);
        QCOMPARE(outcome.answer.has_value(), answered);
        if (answered) {
            QCOMPARE(QJsonDocument(*outcome.answer).toJson(QJsonDocument::Compact), answer);
        } else {
            QCOMPARE(int(outcome.failure.kind), kind);
            QCOMPARE(outcome.failure.message, message);
        }
    }

    // Accepted rows show https to a remote host and plain http to loopback hosts. Refused rows
    // expect "небезопасен" (insecure) for http to other hosts and "не распознан" (not recognised)
    // for a missing or different scheme.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("accepted"); // the base the requests go to; empty when refused
        QTest::addColumn<QString>("why"); // a word the refusal must contain
        QTest::newRow("loopback http") << "http://127.0.0.1:8787"
                                       << "http://127.0.0.1:8787" << QString();
        // Blanks are trimmed, the host is lowered and the last slash goes; request paths such as
        // /api/login bring their own slash.
        QTest::newRow("localhost, slash, blanks") << " http://LOCALHOST:8787/ "
                                                  << "http://localhost:8787" << QString();
        QTest::newRow("loopback IPv6") << "http://[::1]:9000"
                                       << "http://[::1]:9000" << QString();
        // The whole 127 block is loopback, not just its first address.
        QTest::newRow("other loopback") << "http://127.0.0.2"
                                        << "http://127.0.0.2" << QString();
        QTest::newRow("https elsewhere") << "https://auth.example.ru/v1"
                                         << "https://auth.example.ru/v1" << QString();
        QTest::newRow("http elsewhere") << "http://auth.example.ru" << QString() << "небезопасен";
        // A private address is still another machine, so the password would cross the network
        // unencrypted.
        QTest::newRow("http on the LAN") << "http://192.168.1.10:8787" << QString() << "небезопасен";
        // The name only starts like a loopback address and belongs to an ordinary domain;
        // comparing prefixes would let it through.
        QTest::newRow("look-alike host") << "http://127.0.0.1.example.ru" << QString() << "небезопасен";
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << QString() << "не распознан";
        QTest::newRow("no scheme") << "auth.example.ru" << QString() << "не распознан";
        QTest::newRow("empty") << "" << QString() << "не распознан";
    }

    // Acceptance returns a URL and refusal throws AppError. The first check in each branch fails a
    // row that took the wrong one.
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, accepted);
        QFETCH(QString, why);
        try {
            const QUrl url = checkAccountServiceAddress(address);
            QVERIFY2(!accepted.isEmpty(), qPrintable(url.toString()));
            QCOMPARE(url.toString(), accepted);
        } catch (const AppError &e) {
            QVERIFY2(accepted.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"settings.ini"), qPrintable(e.message()));
        }
    }

    // An insecure address is refused before anything is sent, and sign-in does not quietly fall
    // back to the offline check, which would hide the misconfiguration.
    void insecureAddressRefusedAtCallTime()
    {
        configure(QStringLiteral("http://auth.example.ru"));
        // The stub's count carries over from earlier tests, so the check below compares with this
        // value and not with zero.
        const int before = m_stub.requests;
        Storage storage(
            [path = m_dir.filePath(QStringLiteral("insecure.db"))] { return HostDatabase::open(path); });
        const Outcome outcome = signIn(storage, QStringLiteral("a@b.ru"), QStringLiteral("secret1"));
        QVERIFY(outcome.done);
        QVERIFY(!outcome.session);
        // Neither the server refused nor the network failed, so the kind is Other.
        QCOMPARE(outcome.failure.kind, AccountFailure::Kind::Other);
        QVERIFY2(outcome.failure.message.contains(u"небезопасен"), qPrintable(outcome.failure.message));
        QCOMPARE(m_stub.requests, before);
    }

    // A role the local table does not know stops the sign-in before the first write: no user, no
    // shop, no session, and the failure is an unexpected one, not a refusal, naming the role.
    void unknownRoleStopsSignIn()
    {
        m_stub.reply = httpReply("200 OK", "application/json",
            R"({"user":{"id":"u-1","email":"boss@shop.ru","displayName":"Босс","role":"admin"},)"
            R"("shop":{"name":"Лавка","businessType":"bookshop"},"token":"t"})");
        const QString path = m_dir.filePath(QStringLiteral("role.db"));
        Storage storage([path] { return HostDatabase::open(path); });
        const Outcome outcome = signIn(storage, QStringLiteral("boss@shop.ru"), QStringLiteral("secret1"));
        QVERIFY(outcome.done);
        QVERIFY(!outcome.session);
        QCOMPARE(outcome.failure.kind, AccountFailure::Kind::Other);
        QVERIFY2(outcome.failure.message.contains(u"«admin»"), qPrintable(outcome.failure.message));
        // "CHECK" in the text would mean that the message came from a database constraint, that
        // is, from a write already attempted.
        QVERIFY2(!outcome.failure.message.contains(u"CHECK"), qPrintable(outcome.failure.message));

        bool checked = false;
        storage.run(
            this,
            [](Database &db) {
                // Packs three facts into one number: the count of users, 100 for a stored shop and
                // 1000 for a stored session. One user with a shop but no session would give 101,
                // so a failed comparison tells what was written.
                return db.select(QStringLiteral("SELECT COUNT(*) AS n FROM users"))
                           .first()
                           .value(u"n")
                           .toLongLong()
                    + (getSetting(db, QStringLiteral("shop")) ? 100 : 0)
                    + (getSetting(db, QStringLiteral("session")) ? 1000 : 0);
            },
            [&](qint64 stored) {
                // A failed QCOMPARE leaves only this lambda; checked then stays false and the wait
                // below fails as well.
                QCOMPARE(stored, 0);
                checked = true;
            },
            [](const QString &error) { QFAIL(qPrintable(error)); });
        // Runs the event loop until the result is in. It also keeps checked alive for the
        // callback, which holds a reference to it.
        QTRY_VERIFY(checked);
    }

    // The whole registration form goes out in its order, and a refusal stores nothing.
    void registrationSendsTheForm()
    {
        m_stub.reply = httpReply("409 Conflict", "application/json", R"({"error":"Почта уже занята"})");
        Storage storage(
            [path = m_dir.filePath(QStringLiteral("register.db"))] { return HostDatabase::open(path); });
        // The form is filled by position: email, password, display name, shop name, business type.
        // The email's capitals must reach the server unchanged.
        const Outcome outcome = signUp(storage,
            { QStringLiteral("Anna@Shop.ru"), QStringLiteral("secret1"), QStringLiteral("Анна"),
                QStringLiteral("Лавка"), QStringLiteral("bookshop") });
        QVERIFY(outcome.done);
        QCOMPARE(outcome.failure.kind, AccountFailure::Kind::Account);
        QCOMPARE(outcome.failure.message, QStringLiteral("Почта уже занята"));
        QCOMPARE(m_stub.body,
            QByteArray(R"({"email":"Anna@Shop.ru","password":"secret1","displayName":"Анна",)"
                       R"("shopName":"Лавка","businessType":"bookshop"})"));
    }

    void answerWithoutUserIsUnexpected()
    {
        // The client passes this on as an empty object, as the "200 not JSON" row shows, so only
        // the sign-in can notice that the user is absent.
        m_stub.reply = httpReply("200 OK", "text/plain", "OK");
        Storage storage(
            [path = m_dir.filePath(QStringLiteral("nouser.db"))] { return HostDatabase::open(path); });
        const Outcome outcome = signIn(storage, QStringLiteral("a@b.ru"), QStringLiteral("secret1"));
        QVERIFY(outcome.done);
        QCOMPARE(outcome.failure.kind, AccountFailure::Kind::Other);
        QVERIFY(!outcome.failure.message.isEmpty());
    }

    // Whoever waited is gone: the request is dropped and nothing is called.
    void contextGoneDropsTheAnswer()
    {
        m_stub.reply = httpReply("200 OK", "application/json", "{}");
        bool called = false;
        auto context = std::make_unique<QObject>();
        callAccountService(
            context.get(), QStringLiteral("/api/login"), {}, [&](const QJsonObject &) { called = true; },
            [&](const AccountFailure &) { called = true; });
        // No event loop has run since the call, so the request is still unanswered when its
        // context goes.
        context.reset();
        // Nothing announces a callback that will not come, so the loop runs for 300 ms, giving the
        // loopback reply time to arrive.
        QTest::qWait(300);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestAccountClient)
#include "tst_account_client.moc"
