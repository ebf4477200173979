/*
 * Exercises sign-in, registration and sign-out through their asynchronous entry points, with a
 * real service process and a real database file. A test calls signIn() or signUp(), await() runs
 * the event loop until a callback answers, and the stored state is then read through onStorage().
 * The tests form one story and depend on their order: the first registers the owner, a later one
 * adds the cashier, and offlineSignIn() stops the service for all that follow. Both databases live
 * in one folder and keep their contents between tests.
 */
#include "core/accounts/account_service.h"
#include "core/accounts/local_accounts.h"
#include "core/accounts/sign_in.h"
#include "core/base/app_info.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "support/account_service_process.h"
#include "support/config_folder.h"
#include "support/storage_wait.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

// Distinctive enough to be found if it were ever written to a file.
const QString kOwnerPassword = QStringLiteral("Пароль Анны №42");

// Sign-in end to end against the real development account service, started on a free loopback
// port with its own accounts file, and against a real database file.
class TestAccountSignIn : public QObject {
    Q_OBJECT

    struct Outcome {
        // Set by whichever callback arrives. On success the failure keeps its default value, so
        // tests look at the session first.
        bool done = false;
        std::optional<Session> session;
        AccountFailure failure;
    };

    ConfigFolder m_dir;
    // The first start picks a free port; a restart takes the same one, so the setting stays right.
    AccountServiceProcess m_service { m_dir.filePath(QStringLiteral("service.db")) };
    // Replaced by restart(). Being declared last, it is destroyed before the service and the
    // folder that holds its file.
    std::unique_ptr<Storage> m_storage;

    QString databasePath() const { return m_dir.filePath(QStringLiteral("qelbo.db")); }

    void startService()
    {
        // start() reports trouble as text, and an empty string means that the service is up.
        const QString error = m_service.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void stopService() { m_service.stop(); }

    // A fresh Storage on the same file is what a restart of the application amounts to.
    void restart()
    {
        // The old Storage is destroyed before the new one is made, so two of them never have the
        // file open together. The path is captured by value, so the opener does not depend on this
        // object.
        m_storage.reset();
        m_storage = std::make_unique<Storage>([path = databasePath()] { return HostDatabase::open(path); });
    }

    // Turns an operation with two callbacks into a plain return value. The Outcome is shared with
    // both callbacks, so any copy of them that the operation keeps stays valid after this function
    // has returned.
    Outcome await(const std::function<void(SessionCallback, FailureCallback)> &operation)
    {
        auto outcome = std::make_shared<Outcome>();
        operation(
            [outcome](const Session &session) {
                outcome->session = session;
                outcome->done = true;
            },
            [outcome](const AccountFailure &failure) {
                outcome->failure = failure;
                outcome->done = true;
            });
        // qWaitFor() processes events while it waits, which lets the callbacks arrive. On a
        // timeout the whole program is ended: there is no result to return, and the later tests
        // build on this one.
        if (!QTest::qWaitFor([&] { return outcome->done; }, 60000))
            qFatal("no answer from an account operation");
        return *outcome;
    }

    Outcome signIn(const QString &email, const QString &password)
    {
        // Capturing by reference is enough, because await() does not return before the answer is
        // there. The same call serves online and offline tests; only whether the service is
        // running differs.
        return await([&](const SessionCallback &ok, const FailureCallback &failed) {
            login(*m_storage, email, password, ok, failed);
        });
    }

    Outcome signUp(const RegistrationForm &form)
    {
        return await([&](const SessionCallback &ok, const FailureCallback &failed) {
            registerAccount(*m_storage, form, ok, failed);
        });
    }

    // Runs the job with the Database that Storage holds and waits up to 60 seconds for its value.
    // Callers name T themselves, since it cannot be deduced from a lambda.
    template <typename T> T onStorage(std::function<T(Database &)> job)
    {
        return storageWait::value(*m_storage, std::move(job), 60000);
    }

    std::optional<Session> restored()
    {
        return onStorage<std::optional<Session>>([](Database &db) { return readStoredSession(db); });
    }

    QStringList verifiers()
    {
        // Ordered by id, so the owner, who registers first, stays at the front and lists taken at
        // different times can be compared position by position.
        return onStorage<QStringList>([](Database &db) {
            QStringList hashes;
            for (const Row &row : db.select(QStringLiteral("SELECT password_hash FROM users ORDER BY id")))
                hashes << row.value(u"password_hash").toString();
            return hashes;
        });
    }

    std::optional<QString> setting(const QString &key)
    {
        return onStorage<std::optional<QString>>([key](Database &db) { return getSetting(db, key); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once for the whole class, so what one test stores is there for the next. The folder
        // is checked first because both databases are created in it.
        QVERIFY(m_dir.isValid());
        startService();
        restart();
    }

    void cleanupTestCase()
    {
        // The storage goes first, then the service. After a full run the service is already
        // stopped; the call matters when only some tests were selected.
        m_storage.reset();
        stopService();
    }

    void registerThenRestartRestores()
    {
        // The address is given in mixed case and must come back in lower case. This account is the
        // one that the later tests sign in to.
        const Outcome made = signUp({ QStringLiteral("Owner@Shop.ru"), kOwnerPassword,
            QStringLiteral("Анна Петрова"), QStringLiteral("Книжная лавка"), QStringLiteral("bookshop") });
        QVERIFY2(made.session, qPrintable(made.failure.message));
        QCOMPARE(made.session->user.email, QStringLiteral("owner@shop.ru"));
        QCOMPARE(made.session->user.role, QStringLiteral("owner"));
        QCOMPARE(made.session->user.display_name, QStringLiteral("Анна Петрова"));
        // The service chooses this id, so the test can require only that there is one.
        QVERIFY(!made.session->user.remote_id.isEmpty());
        QCOMPARE(made.session->shop.value(u"name").toString(), QStringLiteral("Книжная лавка"));
        QCOMPARE(made.session->shop.value(u"businessType").toString(), QStringLiteral("bookshop"));
        QCOMPARE(
            setting(QStringLiteral("session")), QStringLiteral("{\"userId\":%1}").arg(made.session->user.id));
        // The service's token is not kept anywhere.
        QVERIFY(!setting(QStringLiteral("session"))->contains(u"token"));

        // The old Storage is gone before the files are searched, and the session read further down
        // comes from the file rather than from memory.
        restart();
        // Neither the application's files nor the service's hold the password itself.
        for (const QFileInfo &file : QDir(m_dir.path()).entryInfoList(QDir::Files)) {
            // service.db lies in the same folder as qelbo.db, so one pass over the folder searches
            // both.
            QFile f(file.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains(kOwnerPassword.toUtf8()), qPrintable(file.fileName()));
        }
        const std::optional<Session> back = restored();
        QVERIFY(back);
        QCOMPARE(back->user, made.session->user);
        QCOMPARE(back->shop, made.session->shop);
    }

    void refusalsFromTheService()
    {
        // Differs from the registered address only in case, which must not be enough for a second
        // account.
        const Outcome taken = signUp({ QStringLiteral("owner@shop.ru"), QStringLiteral("secret2"),
            QStringLiteral("Другая"), QStringLiteral("Другая лавка"), QStringLiteral("bookshop") });
        QVERIFY(!taken.session);
        // The Account kind means that the credentials or the form were judged and refused; the
        // Network kind means that no judgement could be made.
        QCOMPARE(taken.failure.kind, AccountFailure::Kind::Account);
        QVERIFY2(taken.failure.message.contains(u"уже зарегистрирован"), qPrintable(taken.failure.message));

        // Plant a local verifier that would accept the wrong password: the service's refusal must
        // still win, with its own text, and the offline check must not be consulted.
        onStorage<bool>([](Database &db) {
            // Builds the same "salt:verifier" text that an online sign-in stores. If the client
            // fell back to the local check, the wrong password would match it and the sign-in
            // would succeed. The planted value lasts until the owner's next online sign-in
            // replaces it.
            const QString salt = QUuid::createUuid().toString(QUuid::WithoutBraces);
            db.execute(QStringLiteral("UPDATE users SET password_hash = ? WHERE email = 'owner@shop.ru'"),
                { salt + u':' + deriveVerifier(QStringLiteral("wrong-password"), salt) });
            return true;
        });
        const Outcome wrong = signIn(QStringLiteral("owner@shop.ru"), QStringLiteral("wrong-password"));
        QVERIFY(!wrong.session);
        QCOMPARE(wrong.failure.kind, AccountFailure::Kind::Account);
        QCOMPARE(wrong.failure.message, QStringLiteral("Неверная почта или пароль"));
    }

    void malformedJsonIsRefusedInRussian()
    {
        // Goes past the client functions, because the test needs a broken body: this one stops
        // after a comma and never closes its object.
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/login").arg(m_service.port())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Declared after the manager, so the reply is deleted first; otherwise the manager, as its
        // parent, would delete it too.
        std::unique_ptr<QNetworkReply> reply(
            manager.post(request, QByteArrayLiteral("{\"email\": \"a@b.ru\",")));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 30000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        const QString error = QJsonDocument::fromJson(reply->readAll()).object().value(u"error").toString();
        QVERIFY2(error.contains(u"JSON"), qPrintable(error));
        // One Cyrillic letter is enough, which leaves the wording of the message free.
        QVERIFY2(error.contains(QRegularExpression(QStringLiteral("[а-яА-Я]"))), qPrintable(error));
    }

    void twoOnlineSignInsRenewTheSalt()
    {
        const Outcome first = signIn(QStringLiteral("owner@shop.ru"), kOwnerPassword);
        QVERIFY2(first.session, qPrintable(first.failure.message));
        // Read between the two sign-ins, since the second overwrites the value.
        const QStringList afterFirst = verifiers();
        const Outcome second = signIn(QStringLiteral("owner@shop.ru"), kOwnerPassword);
        QVERIFY2(second.session, qPrintable(second.failure.message));
        const QStringList afterSecond = verifiers();

        // The cashier is added only in a later test, so the owner's row is the only one here. A
        // second row would mean that signing in again had inserted a user.
        QCOMPARE(afterFirst.size(), 1);
        QCOMPARE(afterSecond.size(), 1);
        QCOMPARE(second.session->user.id, first.session->user.id);
        QCOMPARE(afterSecond.first().size(), 101);
        QVERIFY(afterFirst.first().left(36) != afterSecond.first().left(36));
    }

    void cashierAddedByTheServiceCommand()
    {
        QProcess command;
        // A separate process works on the service's own database file while the service is
        // running, and the sign-in below shows that the service sees the new account at once.
        command.start(QStringLiteral(ACCOUNT_SERVICE_BIN),
            { QStringLiteral("add-cashier"), QStringLiteral("--db"),
                m_dir.filePath(QStringLiteral("service.db")), QStringLiteral("--owner"),
                QStringLiteral("owner@shop.ru"), QStringLiteral("--email"), QStringLiteral("kassa@shop.ru"),
                QStringLiteral("--name"), QStringLiteral("Кира Кассирова") });
        QVERIFY(command.waitForStarted());
        // Without --password the command reads it from its input, keeping it off the process list.
        command.write("kassa-pass\n");
        // Closing the channel marks the end of input, so the command cannot go on waiting for
        // more.
        command.closeWriteChannel();
        QVERIFY(command.waitForFinished(60000));
        QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());

        // Besides proving the account, this stores the cashier's verifier locally, and
        // signOutThenOfflineAgain() needs it once the service is down. The cashier belongs to the
        // owner's shop, not to a new one.
        const Outcome cashier = signIn(QStringLiteral("kassa@shop.ru"), QStringLiteral("kassa-pass"));
        QVERIFY2(cashier.session, qPrintable(cashier.failure.message));
        QCOMPARE(cashier.session->user.role, QStringLiteral("cashier"));
        QCOMPARE(cashier.session->shop.value(u"name").toString(), QStringLiteral("Книжная лавка"));

        // A cashier cannot bring in more staff.
        QProcess refused;
        refused.start(QStringLiteral(ACCOUNT_SERVICE_BIN),
            { QStringLiteral("add-cashier"), QStringLiteral("--db"),
                m_dir.filePath(QStringLiteral("service.db")), QStringLiteral("--owner"),
                QStringLiteral("kassa@shop.ru"), QStringLiteral("--email"), QStringLiteral("x@shop.ru"),
                QStringLiteral("--name"), QStringLiteral("Икс"), QStringLiteral("--password"),
                QStringLiteral("123456") });
        QVERIFY(refused.waitForFinished(60000));
        // Exactly 1, together with a message on the error output, so that a crash does not pass
        // for a refusal.
        QCOMPARE(refused.exitCode(), 1);
        QVERIFY(!refused.readAllStandardError().isEmpty());
    }

    // From here on the service is down.
    void offlineSignIn()
    {
        // Must happen while the service is still up: it renews the owner's verifier and gives the
        // user record that the offline result is compared with.
        const Outcome online = signIn(QStringLiteral("owner@shop.ru"), kOwnerPassword);
        QVERIFY2(online.session, qPrintable(online.failure.message));
        stopService();

        const Outcome offline = signIn(QStringLiteral("  OWNER@SHOP.RU \t"), kOwnerPassword);
        QVERIFY2(offline.session, qPrintable(offline.failure.message));
        QCOMPARE(offline.session->user, online.session->user);
        QCOMPARE(offline.session->shop.value(u"name").toString(), QStringLiteral("Книжная лавка"));

        // The cashier's sign-in above left the session on the cashier; an offline owner sign-in
        // moved it back, and a wrong password must leave it there.
        const Outcome wrong = signIn(QStringLiteral("owner@shop.ru"), QStringLiteral("secret2"));
        QVERIFY(!wrong.session);
        QCOMPARE(wrong.failure.kind, AccountFailure::Kind::Account);
        // The same text as the service's own refusal, so the user sees no difference between a
        // wrong password online and offline.
        QCOMPARE(wrong.failure.message, QStringLiteral("Неверная почта или пароль"));
        QCOMPARE(setting(QStringLiteral("session")),
            QStringLiteral("{\"userId\":%1}").arg(online.session->user.id));

        // This address has no local verifier, so even a password that is right for somebody else
        // gives a Network failure. Its message is the bare word "network", not a sentence for the
        // user.
        const Outcome stranger = signIn(QStringLiteral("never@here.ru"), kOwnerPassword);
        QVERIFY(!stranger.session);
        QCOMPARE(stranger.failure.kind, AccountFailure::Kind::Network);
        QCOMPARE(stranger.failure.message, QStringLiteral("network"));
    }

    void registrationHasNoOfflinePath()
    {
        // Taken before the attempt, so an added row or a changed hash would show in the comparison
        // below. The test relies on the service having been stopped earlier.
        const QStringList before = verifiers();
        const Outcome made = signUp({ QStringLiteral("new@shop.ru"), kOwnerPassword, QStringLiteral("Новый"),
            QStringLiteral("Новая лавка"), QStringLiteral("bookshop") });
        QVERIFY(!made.session);
        QCOMPARE(made.failure.kind, AccountFailure::Kind::Network);
        QCOMPARE(verifiers(), before);
        // value_or() lets the check also hold when no shop is stored at all.
        QCOMPARE(setting(QStringLiteral("shop")).value_or(QString()).contains(u"Новая лавка"), false);
    }

    void signOutThenOfflineAgain()
    {
        // signOut() reports success without a value while await() expects a session, so an empty
        // one is passed on. Here done.session means only that signing out succeeded.
        const Outcome done = await([&](const SessionCallback &ok, const FailureCallback &failed) {
            signOut(
                *m_storage, [ok] { ok({}); }, failed);
        });
        QVERIFY(done.session);
        restart();
        QCOMPARE(restored(), std::nullopt);

        // Works without the service because the cashier signed in online earlier, and neither the
        // owner's sign-ins nor the sign-out removed that verifier.
        const Outcome again = signIn(QStringLiteral("kassa@shop.ru"), QStringLiteral("kassa-pass"));
        QVERIFY2(again.session, qPrintable(again.failure.message));
        QCOMPARE(again.session->user.role, QStringLiteral("cashier"));
        restart();
        // An offline sign-in is stored like an online one and survives the restart.
        QVERIFY(restored());
    }
};

QTEST_GUILESS_MAIN(TestAccountSignIn)
#include "tst_account_sign_in.moc"
