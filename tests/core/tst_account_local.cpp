/*
 * Runs the account functions directly against a database file, with sign-in answers built in
 * memory instead of fetched from a service. A typical test passes such an answer to storeSignIn(),
 * then checks the returned Session and reads the users table and the "session" and "shop" settings
 * back. The stored password hash links the online and offline halves: storeSignIn() writes it, and
 * offlineSignIn() cannot work without it. Because init() deletes the file before each test
 * function and data row, the tests share no rows and may run in any order.
 */
#include "core/accounts/account_error.h"
#include "core/accounts/local_accounts.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// The synchronous half of accounts over a real database file.
class TestAccountLocal : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the database is closed before the
    // temporary directory is removed.
    std::unique_ptr<Database> m_db;

    // The id is fixed at 42, so two answers with different addresses describe the same remote user
    // unless the test replaces it. The role is a QJsonValue rather than a string so that tests can
    // also pass null or a number.
    QJsonObject answer(const QString &email, const QString &name, const QJsonValue &role)
    {
        return QJsonObject {
            { QStringLiteral("user"),
                QJsonObject { { QStringLiteral("id"), 42 }, { QStringLiteral("email"), email },
                    { QStringLiteral("displayName"), name }, { QStringLiteral("role"), role } } },
            { QStringLiteral("shop"),
                QJsonObject { { QStringLiteral("name"), QStringLiteral("Книжная лавка") },
                    { QStringLiteral("businessType"), QStringLiteral("bookshop") },
                    { QStringLiteral("city"), QStringLiteral("Казань") } } },
            { QStringLiteral("token"), QStringLiteral("t") },
        };
    }

    // An unknown address gives an empty string rather than an error, so comparing the result with
    // a non-empty value also proves that the row exists.
    QString storedHash(const QString &email)
    {
        const auto rows
            = m_db->select(QStringLiteral("SELECT password_hash FROM users WHERE email = ?"), { email });
        return rows.isEmpty() ? QString() : rows.first().value(u"password_hash").toString();
    }

private Q_SLOTS:
    void init()
    {
        // The old handle has to go before the file does: some platforms refuse to delete an open
        // file, and others would leave the handle on the deleted one. On the first run there is
        // nothing to remove and the false result is ignored.
        m_db.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("qelbo.db")));
        m_db = HostDatabase::open(m_dir.filePath(QStringLiteral("qelbo.db")));
    }

    // A second PBKDF2 implementation must agree with ours; the password and salt travel as hex
    // so that no shell or locale can change their bytes.
    void verifierMatchesIndependentImplementation_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("salt");
        const QString salt = QStringLiteral("3f2c1a9e-5b7d-4c1e-9a0b-6d8e2f4a1c3b");
        // Two tools with three passwords give six rows. The Cyrillic password begins and ends with
        // a blank, so it fails if deriveVerifier() trims its input or encodes it as anything but
        // UTF-8.
        for (const QString &tool : { QStringLiteral("python3"), QStringLiteral("openssl") }) {
            QTest::addRow("%s ascii", qPrintable(tool)) << tool << QStringLiteral("secret1") << salt;
            QTest::addRow("%s cyrillic and blanks", qPrintable(tool))
                << tool << QStringLiteral(" Пароль Ёж 7 ") << salt;
            QTest::addRow("%s empty", qPrintable(tool)) << tool << QString() << salt;
        }
    }

    void verifierMatchesIndependentImplementation()
    {
        QFETCH(QString, tool);
        QFETCH(QString, password);
        QFETCH(QString, salt);
        // A missing tool skips its own rows only, so a computer with just one of the two still
        // gets a comparison.
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
        const QString passHex = QString::fromLatin1(password.toUtf8().toHex());
        // The salt is the UUID's text, dashes included: 36 ASCII bytes, not the 16 bytes the UUID
        // denotes. Both tools get SHA-256, 100000 iterations and a 32-byte result, and
        // deriveVerifier() has to keep to the same parameters.
        const QString saltHex = QString::fromLatin1(salt.toUtf8().toHex());
        QProcess process;
        if (tool == u"python3")
            process.start(tool,
                { QStringLiteral("-c"),
                    QStringLiteral("import hashlib, sys; print(hashlib.pbkdf2_hmac('sha256', "
                                   "bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), "
                                   "100000, 32).hex())"),
                    passHex, saltHex });
        else
            // OpenSSL 3 refuses an empty hexpass value, so "pass:" covers the empty password.
            process.start(tool,
                { QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"),
                    QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"),
                    password.isEmpty() ? QStringLiteral("pass:") : QStringLiteral("hexpass:") + passHex,
                    QStringLiteral("-kdfopt"), QStringLiteral("hexsalt:") + saltHex,
                    QStringLiteral("-kdfopt"), QStringLiteral("iter:100000"), QStringLiteral("PBKDF2") });
        // This is also false when the process could not start, so the exit code below belongs to a
        // run that really ended.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // openssl prints upper-case pairs joined by colons and python3 plain lower-case digits, so
        // both are brought to one form: "AB:0C" and a newline become "ab0c".
        const QString expected
            = QString::fromLatin1(process.readAllStandardOutput()).remove(u':').trimmed().toLower();
        QCOMPARE(deriveVerifier(password, salt), expected);
    }

    void storeSignInKeepsOneRowAndRenewsTheSalt()
    {
        const Session first = storeSignIn(*m_db,
            answer(QStringLiteral("anna@shop.ru"), QStringLiteral("Анна"), QStringLiteral("owner")),
            QStringLiteral("secret1"));
        // The id arrives as the JSON number 42 and is kept as text.
        QCOMPARE(first.user.remote_id, QStringLiteral("42"));
        QCOMPARE(first.user.display_name, QStringLiteral("Анна"));
        QCOMPARE(first.shop.value(u"city").toString(), QStringLiteral("Казань"));
        // Has to be read now, because the next sign-in overwrites it in the same row.
        const QString firstHash = storedHash(QStringLiteral("anna@shop.ru"));

        const Session second = storeSignIn(*m_db,
            answer(QStringLiteral("anna@shop.ru"), QStringLiteral("Анна П."), QStringLiteral("cashier")),
            QStringLiteral("secret1"));
        // The address is unchanged while name and role differ, so the same local id shows that the
        // row was updated, and the new role that the latest answer wins.
        QCOMPARE(second.user.id, first.user.id);
        QCOMPARE(second.user.role, QStringLiteral("cashier"));
        const QString secondHash = storedHash(QStringLiteral("anna@shop.ru"));

        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                           "[0-9a-f]{12}:[0-9a-f]{64}$"));
        // The layout is a 36-character salt, a colon at index 36 and 64 hex digits for the 32-byte
        // verifier: 36 + 1 + 64 = 101. Hence left(36) is the salt and mid(37) the verifier, and
        // deriving again from that salt must give the same digits.
        for (const QString &hash : { firstHash, secondHash }) {
            QCOMPARE(hash.size(), 101);
            QVERIFY2(shape.match(hash).hasMatch(), qPrintable(hash));
            QCOMPARE(hash.mid(37), deriveVerifier(QStringLiteral("secret1"), hash.left(36)));
        }
        // The password was the same both times, so only a fresh salt can make these differ.
        QVERIFY(firstHash.left(36) != secondHash.left(36));
        QCOMPARE(
            m_db->select(QStringLiteral("SELECT COUNT(*) AS n FROM users")).first().value(u"n").toLongLong(),
            1);
        // Compared as exact text, so any further member, such as the token from the answer, would
        // fail here. For user 1 the setting is {"userId":1}.
        QCOMPARE(getSetting(*m_db, QStringLiteral("session")),
            QStringLiteral("{\"userId\":%1}").arg(first.user.id));
    }

    // The row is matched by address, not by remote id: "r2" with the same address takes over the
    // row made for "r1".
    void upsertKeepsIdAndVerifier()
    {
        const UserRecord made = upsertUser(*m_db, QStringLiteral("r1"), QStringLiteral("b@shop.ru"),
            QStringLiteral("Борис"), QStringLiteral("owner"));
        // Writes a marker past the account functions. upsertUser() receives no password, so it
        // must leave this column alone, or a user could no longer sign in offline after an update.
        m_db->execute(QStringLiteral("UPDATE users SET password_hash = 'kept' WHERE id = ?"), { made.id });
        const UserRecord again = upsertUser(*m_db, QStringLiteral("r2"), QStringLiteral("b@shop.ru"),
            QStringLiteral("Борис Б."), QStringLiteral("cashier"));
        QCOMPARE(again.id, made.id);
        QCOMPARE(again.remote_id, QStringLiteral("r2"));
        QCOMPARE(storedHash(QStringLiteral("b@shop.ru")), QStringLiteral("kept"));
        QCOMPARE(getUser(*m_db, made.id), std::optional<UserRecord>(again));
        // The table holds one row, so an id 100 higher cannot exist, and a miss is an empty
        // optional rather than an exception.
        QCOMPARE(getUser(*m_db, made.id + 100), std::nullopt);
    }

    void unknownRoleStoresNothing_data()
    {
        QTest::addColumn<QJsonValue>("role");
        QTest::addColumn<QString>("named");
        QTest::newRow("admin") << QJsonValue(QStringLiteral("admin")) << QStringLiteral("«admin»");
        // Roles are matched with case, so "Owner" is as unknown as "admin" and is quoted back as
        // it was sent.
        QTest::newRow("capitalised owner")
            << QJsonValue(QStringLiteral("Owner")) << QStringLiteral("«Owner»");
        // A default QJsonValue is null, so the key is present without a usable value. Null and a
        // number both lack a text to quote, and the message says that no role was given.
        QTest::newRow("missing") << QJsonValue() << QStringLiteral("не указал роль");
        QTest::newRow("a number") << QJsonValue(1) << QStringLiteral("не указал роль");
    }

    // Refused before anything is written, also for a user already known here, in words that name
    // the role instead of the table's CHECK failure.
    void unknownRoleStoresNothing()
    {
        QFETCH(QJsonValue, role);
        QFETCH(QString, named);
        const Session known = storeSignIn(*m_db,
            answer(QStringLiteral("x@shop.ru"), QStringLiteral("Икс"), QStringLiteral("cashier")),
            QStringLiteral("secret1"));
        ::clearStoredSession(*m_db);
        // With the session cleared and a marker in "shop", a refused sign-in that still wrote
        // either setting would show up in the checks at the end.
        setSetting(*m_db, QStringLiteral("shop"), QStringLiteral("{\"name\":\"Старый\"}"));
        const QString hash = storedHash(QStringLiteral("x@shop.ru"));

        // The known address would lead to an update and the new one to an insert, so both ways of
        // writing are covered. Name, shop and password all differ from the stored ones, so a
        // partial write cannot go unnoticed.
        for (const QString &email : { QStringLiteral("x@shop.ru"), QStringLiteral("new@shop.ru") }) {
            QJsonObject odd = answer(email, QStringLiteral("Другое имя"), role);
            odd.insert(
                QStringLiteral("shop"), QJsonObject { { QStringLiteral("name"), QStringLiteral("Чужой") } });
            try {
                storeSignIn(*m_db, odd, QStringLiteral("secret2"));
                QFAIL("an unknown role was accepted");
            } catch (const DatabaseError &e) {
                // Reaching this handler means that the role got as far as the table's CHECK. That
                // is a failure even though the sign-in was refused, because the role has to be
                // tested before any SQL runs.
                QFAIL(qPrintable(QStringLiteral("the database refused it: ") + e.message()));
            } catch (const AppError &e) {
                QVERIFY2(e.message().contains(named), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("Владелец")), qPrintable(e.message()));
            }
        }
        QCOMPARE(
            m_db->select(QStringLiteral("SELECT COUNT(*) AS n FROM users")).first().value(u"n").toLongLong(),
            1);
        // The whole record is compared, so neither the other name nor the odd role may have
        // reached the known user.
        QCOMPARE(getUser(*m_db, known.user.id), std::optional<UserRecord>(known.user));
        QCOMPARE(storedHash(QStringLiteral("x@shop.ru")), hash);
        QCOMPARE(getSetting(*m_db, QStringLiteral("shop")), QStringLiteral("{\"name\":\"Старый\"}"));
        QCOMPARE(getSetting(*m_db, QStringLiteral("session")), std::nullopt);
    }

    // Two shops on one computer: each user gets back the shop it signed in with, offline and after a
    // restart, whichever shop signed in online last.
    void eachUserKeepsItsOwnShop()
    {
        QJsonObject first
            = answer(QStringLiteral("anna@lavka.ru"), QStringLiteral("Анна"), QStringLiteral("owner"));
        first.insert(
            QStringLiteral("shop"), QJsonObject { { QStringLiteral("name"), QStringLiteral("Лавка") } });
        QJsonObject second
            = answer(QStringLiteral("boris@polka.ru"), QStringLiteral("Борис"), QStringLiteral("owner"));
        // value() returns a copy, so the changed user object has to be inserted back. Id 43 makes
        // this a different remote user from the 42 in the first answer.
        QJsonObject secondUser = second.value(u"user").toObject();
        secondUser.insert(QStringLiteral("id"), 43);
        second.insert(QStringLiteral("user"), secondUser);
        second.insert(
            QStringLiteral("shop"), QJsonObject { { QStringLiteral("name"), QStringLiteral("Полка") } });

        // The order matters: Boris signs in last and leaves his shop in the shared setting, so
        // Anna can get "Лавка" back only from what was kept for her.
        const Session anna = storeSignIn(*m_db, first, QStringLiteral("secret1"));
        const Session boris = storeSignIn(*m_db, second, QStringLiteral("secret2"));
        QCOMPARE(boris.shop.value(u"name").toString(), QStringLiteral("Полка"));
        // The shared record is still the last shop that signed in online.
        QCOMPARE(getSetting(*m_db, QStringLiteral("shop")), QStringLiteral("{\"name\":\"Полка\"}"));

        // "(none)" tells a missing session apart from a session whose shop has no name.
        const auto shopName = [](const std::optional<Session> &s) {
            return s ? s->shop.value(u"name").toString() : QStringLiteral("(none)");
        };
        QCOMPARE(shopName(offlineSignIn(*m_db, QStringLiteral("anna@lavka.ru"), QStringLiteral("secret1"))),
            QStringLiteral("Лавка"));
        // offlineSignIn() also stores the session, so reading it back must follow each switch of
        // user.
        QCOMPARE(shopName(::readStoredSession(*m_db)), QStringLiteral("Лавка"));
        QCOMPARE(shopName(offlineSignIn(*m_db, QStringLiteral("boris@polka.ru"), QStringLiteral("secret2"))),
            QStringLiteral("Полка"));
        QCOMPARE(shopName(::readStoredSession(*m_db)), QStringLiteral("Полка"));
        ::clearStoredSession(*m_db);
        // Signing out in between must not cost a user its shop.
        QCOMPARE(shopName(offlineSignIn(*m_db, QStringLiteral("anna@lavka.ru"), QStringLiteral("secret1"))),
            QStringLiteral("Лавка"));
        QCOMPARE(anna.user.id, ::readStoredSession(*m_db)->user.id);
    }

    // Offline sign-in needs a verifier; a user known only from an upsert has none yet.
    void offlineWithoutVerifierIsUnreachable()
    {
        // A known user without a verifier and an unknown address end in the same NetworkError:
        // with nothing to check the password against, it can be called neither right nor wrong.
        upsertUser(*m_db, QStringLiteral("r1"), QStringLiteral("c@shop.ru"), QStringLiteral("Вера"),
            QStringLiteral("cashier"));
        QVERIFY_THROWS_EXCEPTION(
            NetworkError, offlineSignIn(*m_db, QStringLiteral("c@shop.ru"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(
            NetworkError, offlineSignIn(*m_db, QStringLiteral("nobody@shop.ru"), QStringLiteral("x")));
    }

    void restoreSession_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("shopName");
        // "%1" stands for the id of the one stored user; a null text leaves the setting out.
        const auto row = [](const char *name, const char *session, const char *shop, bool restored,
                             const char *shopName) {
            QTest::newRow(name) << (session ? QString::fromUtf8(session) : QString())
                                << (shop ? QString::fromUtf8(shop) : QString()) << restored
                                << QString::fromUtf8(shopName);
        };
        row("signed in", "{\"userId\":%1}", "{\"name\":\"Лавка\"}", true, "Лавка");
        row("extra members ignored", "{\"userId\":%1,\"token\":\"x\"}", "{\"name\":\"Лавка\"}", true,
            "Лавка");
        // The shop is optional: when it is missing or unreadable the user is still restored, with
        // an empty shop. A missing or unreadable session restores nobody.
        row("no shop stored", "{\"userId\":%1}", nullptr, true, "");
        row("damaged shop", "{\"userId\":%1}", "{\"name\":", true, "");
        row("signed out", nullptr, "{\"name\":\"Лавка\"}", false, "");
        row("user id zero", "{\"userId\":0}", nullptr, false, "");
        row("no user id", "{\"user\":%1}", nullptr, false, "");
        // Each row starts with a new database holding one user, so this id is well formed but
        // matches no one.
        row("user gone", "{\"userId\":9999}", nullptr, false, "");
        row("damaged session", "{\"userId\":", nullptr, false, "");
        // Valid JSON such as [1], but an array has no userId to look up.
        row("session not an object", "[%1]", nullptr, false, "");
    }

    void restoreSession()
    {
        QFETCH(QString, session);
        QFETCH(QString, shop);
        QFETCH(bool, restored);
        QFETCH(QString, shopName);
        // The user must exist before the session is written, since its id fills the template. It
        // comes from an upsert and never signed in, so its shop can come only from the shared
        // setting.
        const UserRecord user = upsertUser(*m_db, QStringLiteral("r1"), QStringLiteral("d@shop.ru"),
            QStringLiteral("Дарья"), QStringLiteral("owner"));
        // arg() is called only where "%1" occurs, because Qt warns about an argument that has no
        // place marker.
        if (!session.isNull())
            setSetting(
                *m_db, QStringLiteral("session"), session.contains(u"%1") ? session.arg(user.id) : session);
        if (!shop.isNull())
            setSetting(*m_db, QStringLiteral("shop"), shop);

        const std::optional<Session> got = ::readStoredSession(*m_db);
        QCOMPARE(got.has_value(), restored);
        if (got) {
            QCOMPARE(got->user, user);
            QCOMPARE(got->shop.value(u"name").toString(), shopName);
        }
    }

    void signOutKeepsUserAndShop()
    {
        const Session session = storeSignIn(*m_db,
            answer(QStringLiteral("e@shop.ru"), QStringLiteral("Ева"), QStringLiteral("owner")),
            QStringLiteral("secret1"));
        ::clearStoredSession(*m_db);
        QCOMPARE(::readStoredSession(*m_db), std::nullopt);
        QVERIFY(!storedHash(QStringLiteral("e@shop.ru")).isEmpty());
        QVERIFY(getSetting(*m_db, QStringLiteral("shop")).has_value());
        QCOMPARE(offlineSignIn(*m_db, QStringLiteral("  E@Shop.RU "), QStringLiteral("secret1")).user,
            session.user);
    }
};

QTEST_GUILESS_MAIN(TestAccountLocal)
#include "tst_account_local.moc"
