/*
 * Checks engine settings against what libpq itself makes of them: connection strings are handed
 * back to PQconninfoParse and compared as keyword and value pairs, not as text. Table rows supply
 * field values and the expected answer, serverChoice() turns them into an EngineChoice, and the
 * tests vary its engine, TLS mode or CA file from there. Settings and passwords go to two separate
 * files in one temporary config directory, and init() deletes both so that no row sees what
 * another left. The last test opens real connections and is skipped unless testEngine::onServer()
 * holds.
 */
#include "core/base/app_error.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/database.h"
#include "core/storage/engine_choice.h"
#include "core/storage/server_database.h"
#include "support/password_role.h"
#include "support/test_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <libpq-fe.h>

#include <map>

using namespace Qt::StringLiterals;

// The choice of engine as settings.ini keeps it, the connection string built from it, the password
// file libpq reads, and (on the server's copy of this test) real connections with them.
class TstEngineChoice : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    // Runs once, before any row. The config directory has to be redirected here, because init()
    // and the tests take the password file's path from engineChoice and look for settings.ini
    // under m_config.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        setAppConfigDirForTesting(m_config.path());
    }
    // Qt Test calls this before each data row as well as before each test without rows.
    // QFile::remove just returns false when a file is not there, so the first run needs no special
    // case.
    void init()
    {
        QFile::remove(QDir(m_config.path()).filePath(QStringLiteral("settings.ini")));
        QFile::remove(engineChoice::passwordFilePath());
    }

    // Qt Test pairs a slot with the one named the same plus _data: the latter fills the table, and
    // the test then runs once per row, reading its columns with QFETCH.
    void quotedValuesAddNothing_data();
    void quotedValuesAddNothing();
    void tlsFollowsTheHost_data();
    void tlsFollowsTheHost();
    void localHosts_data();
    void localHosts();
    void fieldProblems_data();
    void fieldProblems();
    void choiceKeptWithoutPassword();
    void passwordFileEscapes_data();
    void passwordFileEscapes();
    void passwordFileIsPrivateAndReplacesItsLine();
    void connectionsToTheServer_data();
    void connectionsToTheServer();
};

namespace {

// The permission bits as the system keeps them.
int modeOf(const QString &path)
{
    struct stat st { };
    // The mask 07777 drops the file type and keeps the setuid, setgid and sticky bits along with
    // the nine permission bits, so comparing with 0600 also proves those three are clear. A failed
    // stat gives -1, which equals no mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

using Pairs = std::map<QString, QString>;

// What libpq itself reads out of a connection string: every keyword it was given, with its value.
Pairs parsed(const QString &connection, QString *error)
{
    // libpq allocates both the option array and the message, so each is released with libpq's own
    // call on its own path: PQfreemem after a failure, PQconninfoFree after success. The message
    // can still be null on failure, when memory ran out, hence the fallback text.
    char *message = nullptr;
    PQconninfoOption *options = PQconninfoParse(connection.toUtf8().constData(), &message);
    Pairs pairs;
    if (!options) {
        *error = QString::fromUtf8(message ? message : "unparsable");
        PQfreemem(message);
        return pairs;
    }
    // The array ends at an entry whose keyword is null. It lists every option libpq knows, and val
    // stays null for those the string did not name; an option given as an empty string has a
    // non-null val and is kept as an empty value.
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (o->val)
            pairs[QString::fromUtf8(o->keyword)] = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return pairs;
}

// Flattens the map into strings such as host=«/tmp/pg», so that a failed QCOMPARE can print the
// differing entry. The map's order by keyword makes two equal sets give equal lists, and the quote
// marks make leading or trailing spaces visible.
QStringList listed(const Pairs &pairs)
{
    QStringList out;
    for (const auto &[keyword, value] : pairs)
        out << keyword + u"=«"_s + value + u'»';
    return out;
}

// Sets only the engine and the address; tls and caFile keep the defaults of EngineChoice until a
// test changes them.
EngineChoice serverChoice(const QString &host, const QString &database, const QString &user, int port = 5432)
{
    EngineChoice choice;
    choice.engine = EngineChoice::Engine::Server;
    choice.server = ServerAddress { host, port, database, user };
    return choice;
}

} // namespace

// A value from the fields, however hostile, reaches libpq as that one value: the string has exactly
// the keywords the code gave, each with the value as typed.
void TstEngineChoice::quotedValuesAddNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "/tmp/pg"
                           << "shop"
                           << "qelbo"
                           << "";
    // Left unescaped, the quote would close the host value and the rest would be read as a second
    // keyword, sslmode=disable.
    QTest::newRow("quote ends the host") << "/tmp/x' sslmode='disable"
                                         << "shop"
                                         << "qelbo"
                                         << "";
    QTest::newRow("database adds a parameter") << "/tmp/pg"
                                               << "shop sslmode=disable"
                                               << "qelbo"
                                               << "";
    // A backslash at the end of a value would escape the closing quote if it were not doubled, and
    // the value would run on into the next keyword. In the database name, escaping only the quote
    // would leave the typed backslash to cancel that escape.
    QTest::newRow("backslash before the quote") << "/tmp/pg\\"
                                                << "shop\\' host='evil"
                                                << "a\\"
                                                << "";
    QTest::newRow("user with quotes") << "/tmp/pg"
                                      << "shop"
                                      << "o'brien' password='x"
                                      << "";
    // The one hostile row with a password: the expected set then has no passfile, so a passfile
    // smuggled in through the password would show as an extra keyword.
    QTest::newRow("password with everything") << "/tmp/pg"
                                              << "shop"
                                              << "qelbo"
                                              << "p' passfile='/x\\ =";
    QTest::newRow("equals and spaces") << "/tmp/pg"
                                       << "= ="
                                       << " "
                                       << "";
    QTest::newRow("cyrillic") << "/tmp/сокет"
                              << "магазин"
                              << "кассир"
                              << "пароль";
    // Empty fields must still be written, as empty quoted values: the expected set holds dbname
    // and user with empty strings, so leaving the keywords out fails the row.
    QTest::newRow("empty database") << "/tmp/pg"
                                    << ""
                                    << ""
                                    << "";
}

void TstEngineChoice::quotedValuesAddNothing()
{
    QFETCH(QString, host);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    // The path has a quote and a space of its own, so the rows without a password also prove that
    // passfile is escaped.
    const QString passfile = QStringLiteral("/home/o'k/pg pass");
    const QString connection
        = engineChoice::connectionString(serverChoice(host, database, user), { passfile, password });
    QString error;
    const Pairs pairs = parsed(connection, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Every host in the table starts with a slash and so counts as a socket folder on this
    // machine, which is why sslmode is prefer in each row.
    Pairs expected { { u"host"_s, host }, { u"port"_s, u"5432"_s }, { u"dbname"_s, database },
        { u"user"_s, user }, { u"connect_timeout"_s, u"5"_s }, { u"application_name"_s, u"Qelbo"_s },
        { u"sslmode"_s, u"prefer"_s } };
    // The two are exclusive: a password given directly is sent as password and the file is not
    // named, while an empty one leaves libpq to look it up in passfile.
    if (password.isEmpty())
        expected[u"passfile"_s] = passfile;
    else
        expected[u"password"_s] = password;
    // What libpq parsed is only what was given (no defaults): exactly these keywords and values.
    QCOMPARE(listed(pairs), listed(expected));
}

// A server on another machine is checked unless the owner said otherwise; this machine may go
// without. The system's authorities are named by file for libpq before 16.
void TstEngineChoice::tlsFollowsTheHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("unchecked");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("sslmode");
    QTest::addColumn<QString>("rootcert");
    // An empty rootcert in a row means that sslrootcert must not be in the string at all. The
    // first remote row takes its expected value from here, so it depends on the libpq loaded at
    // run time and on this machine.
    const QString system = PQlibVersion() >= 160000 ? u"system"_s : engineChoice::systemCertificates();
    QTest::newRow("socket") << "/run/postgresql" << false << ""
                            << "prefer"
                            << "";
    QTest::newRow("loopback") << "127.0.0.1" << false << ""
                              << "prefer"
                              << "";
    QTest::newRow("localhost unchecked") << "localhost" << true << ""
                                         << "prefer"
                                         << "";
    QTest::newRow("remote, system authorities") << "db.shop.ru" << false << ""
                                                << "verify-full" << system;
    QTest::newRow("remote, own authority") << "10.0.0.5" << false << "/etc/shop/ca.pem"
                                           << "verify-full"
                                           << "/etc/shop/ca.pem";
    // The CA file is set but must be left out: libpq given a root certificate checks the server's
    // chain even under require, which would undo the owner's choice not to check.
    QTest::newRow("remote, unchecked") << "db.shop.ru" << true << "/etc/shop/ca.pem"
                                       << "require"
                                       << "";
}

void TstEngineChoice::tlsFollowsTheHost()
{
    QFETCH(QString, host);
    QFETCH(bool, unchecked);
    QFETCH(QString, caFile);
    QFETCH(QString, sslmode);
    QFETCH(QString, rootcert);
    // Only the row that relies on the system's authorities can get here, when systemCertificates()
    // found no file. The skip covers that row alone; the others still run.
    if (rootcert.isEmpty() && sslmode == u"verify-full")
        QSKIP("this machine has no bundle of system authorities in the usual places");
    EngineChoice choice = serverChoice(host, u"shop"_s, u"qelbo"_s);
    choice.tls = unchecked ? EngineChoice::Tls::Unchecked : EngineChoice::Tls::Checked;
    choice.caFile = caFile;
    QString error;
    const Pairs pairs = parsed(engineChoice::connectionString(choice, { u"/p"_s, {} }), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pairs.at(u"sslmode"_s), sslmode);
    // An absent keyword is compared as an empty string, because at() throws on a missing key.
    // sslmode is read without such a guard since every row expects one.
    QCOMPARE(pairs.count(u"sslrootcert"_s) ? pairs.at(u"sslrootcert"_s) : QString(), rootcert);
}

void TstEngineChoice::localHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("local");
    QTest::newRow("default socket") << "" << true;
    QTest::newRow("socket folder") << "/var/run/postgresql" << true;
    QTest::newRow("localhost") << "LocalHost" << true;
    QTest::newRow("ipv4 loopback") << "127.0.0.1" << true;
    QTest::newRow("another loopback") << "127.1.2.3" << true;
    QTest::newRow("ipv6 loopback") << "::1" << true;
    QTest::newRow("lan address") << "192.168.1.10" << false;
    QTest::newRow("name") << "db.shop.ru" << false;
    QTest::newRow("localhost lookalike") << "localhost.evil.ru" << false;
}

void TstEngineChoice::localHosts()
{
    QFETCH(QString, host);
    QFETCH(bool, local);
    QCOMPARE(engineChoice::isLocal(host), local);
}

void TstEngineChoice::fieldProblems_data()
{
    // An empty problem means the fields are accepted. Each bad row spoils one field and leaves the
    // rest valid, so the message can only come from that field.
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << "db.shop.ru" << 5432 << "shop"
                          << "qelbo" << QString();
    QTest::newRow("socket") << "/tmp/pg" << 5432 << "shop"
                            << "qelbo" << QString();
    // Stricter than isLocal(), which takes an empty host for the default socket: a choice of
    // server has to name its host.
    QTest::newRow("no host") << "" << 5432 << "shop"
                             << "qelbo" << texts::engineTab::badHost();
    // libpq reads a comma as a separator between several hosts to try, so a single host may not
    // contain one.
    QTest::newRow("host list") << "a,b" << 5432 << "shop"
                               << "qelbo" << texts::engineTab::badHost();
    QTest::newRow("host with a space") << "db shop" << 5432 << "shop"
                                       << "qelbo" << texts::engineTab::badHost();
    QTest::newRow("host with a line break") << "db\nx" << 5432 << "shop"
                                            << "qelbo" << texts::engineTab::badHost();
    QTest::newRow("port 0") << "db" << 0 << "shop"
                            << "qelbo" << texts::engineTab::badPort();
    // One above 65535, the largest TCP port; with the row for port 0 this pins both ends of the
    // range.
    QTest::newRow("port too big") << "db" << 65536 << "shop"
                                  << "qelbo" << texts::engineTab::badPort();
    // A lone space counts as no name, so the check cannot be for an empty string only.
    QTest::newRow("no database") << "db" << 5432 << " "
                                 << "qelbo" << texts::engineTab::badDatabase();
    QTest::newRow("no user") << "db" << 5432 << "shop"
                             << "" << texts::engineTab::badUser();
    QTest::newRow("user with a tab") << "db" << 5432 << "shop"
                                     << "a\tb" << texts::engineTab::badUser();
}

void TstEngineChoice::fieldProblems()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, problem);
    QCOMPARE(engineChoice::problem(serverChoice(host, database, user, port)), problem);
    // The same fields, good or bad, under the file engine: each row must now give no problem.
    EngineChoice file = serverChoice(host, database, user, port);
    file.engine = EngineChoice::Engine::File;
    QCOMPARE(engineChoice::problem(file), QString()); // the file needs none of them
    // Colons, backslashes and spaces are fine because passwordFile::line() can escape what needs
    // it. A line break has no escape in a format of one entry per line, so it is refused.
    QCOMPARE(engineChoice::passwordProblem(u"a:b\\c d"_s), QString());
    QCOMPARE(engineChoice::passwordProblem(u"two\nlines"_s), texts::engineTab::badPassword());
}

// The choice is read back as stored, nothing kept reads as the file, and no password is in the file.
void TstEngineChoice::choiceKeptWithoutPassword()
{
    // Holds only because init() has just removed settings.ini.
    QCOMPARE(engineChoice::load(), EngineChoice {});
    EngineChoice choice = serverChoice(u"db.shop.ru"_s, u"магазин"_s, u"кассир"_s, 6432);
    choice.tls = EngineChoice::Tls::Unchecked;
    choice.caFile = u"/etc/shop/ca.pem"_s;
    engineChoice::store(choice);
    QCOMPARE(engineChoice::load(), choice);
    // Stored through the real path, so that the checks below look at settings.ini while a password
    // is in fact being kept.
    passwordFile::store(engineChoice::passwordFilePath(), choice.server, u"секрет-42"_s);
    QFile ini(QDir(m_config.path()).filePath(u"settings.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(!text.contains(QStringLiteral("секрет-42").toUtf8()));
    // Looks for the key as well as the text, since the search above would miss a password that was
    // written in some encoded form.
    QVERIFY(!QSettings(ini.fileName(), QSettings::IniFormat).allKeys().contains(u"database/password"_s));
    // Both read bits are masked out and compared with no permissions at all, so neither the group
    // nor others may read the settings.
    QCOMPARE(QFile(ini.fileName()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
    // Switching to the file engine must not drop the server's address, TLS mode or CA file: the
    // loaded choice is compared with one that still carries them.
    choice.engine = EngineChoice::Engine::File;
    engineChoice::store(choice);
    QCOMPARE(engineChoice::load(), choice);
}

void TstEngineChoice::passwordFileEscapes_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "db.shop.ru"
                           << "shop"
                           << "qelbo"
                           << "secret"
                           << "db.shop.ru:5432:shop:qelbo:secret";
    // libpq looks up a connection through its default socket folder under the name localhost, so
    // an empty host has to be written that way to be found.
    QTest::newRow("default socket") << ""
                                    << "shop"
                                    << "qelbo"
                                    << "s"
                                    << "localhost:5432:shop:qelbo:s";
    // Colons separate the five fields, so each one inside a value gets a backslash: ::1 becomes
    // \:\:1, and the next bare colon ends the host.
    QTest::newRow("ipv6 colons") << "::1"
                                 << "shop"
                                 << "qelbo"
                                 << "s"
                                 << "\\:\\:1:5432:shop:qelbo:s";
    // Backslashes are doubled and colons prefixed: the password p:\q is written as p\:\\q.
    // Escaping colons first and backslashes second would double the backslashes just added.
    QTest::newRow("colon and backslash") << "/tmp/pg"
                                         << "a:b"
                                         << "c\\d"
                                         << "p:\\q"
                                         << "/tmp/pg:5432:a\\:b:c\\\\d:p\\:\\\\q";
    // A field that is only a star matches anything when libpq reads the file, and the format has
    // no escape for it, so it is written unchanged.
    QTest::newRow("star stays a star") << "h"
                                       << "*"
                                       << "u"
                                       << "*"
                                       << "h:5432:*:u:*";
}

void TstEngineChoice::passwordFileEscapes()
{
    QFETCH(QString, host);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, line);
    QCOMPARE(passwordFile::line(ServerAddress { host, 5432, database, user }, password), line);
}

// 0600 from the first byte (libpq ignores a file others may read), the same address's line replaced
// and every other line kept.
void TstEngineChoice::passwordFileIsPrivateAndReplacesItsLine()
{
    // The inner block closes the file before store() reads it, so the hand-written lines are on
    // disk by then.
    const QString path = engineChoice::passwordFilePath();
    {
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("# kept by hand\nother:5432:*:qelbo:theirs\n");
    }
    // Opens the file to other users on purpose: store() has to tighten an existing file, not
    // merely create new ones privately.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const ServerAddress address { u"/tmp/pg"_s, 5432, u"shop"_s, u"qelbo"_s };
    passwordFile::store(path, address, u"first"_s);
    // The first call has no line to replace and appends one; the second must find that line and
    // put its own password there, leaving a single entry for the address.
    passwordFile::store(path, address, u"second"_s);
    QCOMPARE(modeOf(path), 0600);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared as a whole, so a lost comment, a reordered line, a leftover first password or a
    // missing final line break all fail.
    QCOMPARE(QString::fromUtf8(file.readAll()),
        u"# kept by hand\nother:5432:*:qelbo:theirs\n/tmp/pg:5432:shop:qelbo:second\n"_s);
    QVERIFY(passwordFile::holds(path, address));
    // Differs from the stored user by one added character, so a match on the beginning of the line
    // would wrongly succeed.
    QVERIFY(!passwordFile::holds(path, ServerAddress { u"/tmp/pg"_s, 5432, u"shop"_s, u"qelbo2"_s }));
}

// Real connections to the run's cluster (the server's copy of this test): the right password given
// directly and through the password file, whose escaping libpq must read back, a wrong one, a database
// that is not there, and a port where nothing listens.
void TstEngineChoice::connectionsToTheServer_data()
{
    // The how column selects a branch in the test, and said is the start of the expected message,
    // or empty when the connection must succeed.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("said");
    QTest::newRow("right password") << "right" << QString();
    QTest::newRow("right password from the file") << "file" << QString();
    QTest::newRow("wrong password") << "wrong" << texts::server::wrongPassword();
    QTest::newRow("no password at all") << "none" << texts::server::wrongPassword();
    QTest::newRow("no such database") << "missing" << texts::server::notPrepared();
    QTest::newRow("nothing listens") << "away" << texts::server::notAnswering();
}

namespace {

int portWhereNothingListens()
{
    // Given no port, listen() takes a free one from the system. The number is read before the
    // probe's destructor closes the socket, and a connection to it is then refused at once instead
    // of running into the timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed when the probe goes
}

} // namespace

void TstEngineChoice::connectionsToTheServer()
{
    if (!testEngine::onServer())
        QSKIP("needs the run's database server: the server's copy of this test runs it");
    QFETCH(QString, how);
    QFETCH(QString, said);
    const testEngine::PasswordRole &r = testEngine::passwordRole();
    EngineChoice choice = serverChoice(r.socket, r.database, r.role, r.port);
    // Starts with the file's path and no password, and init() has removed that file. The "none"
    // row matches no branch below and goes on with exactly this.
    engineChoice::Credentials credentials { engineChoice::passwordFilePath(), {} };
    if (how == u"right")
        credentials.password = r.password;
    else if (how == u"wrong")
        credentials.password = r.password + u'x';
    else if (how == u"file")
        passwordFile::store(credentials.passwordFile, choice.server, r.password);
    else if (how == u"missing")
        choice.server.database = u"qelbo_no_such_database"_s;
    else if (how == u"away")
        choice.server = ServerAddress { u"127.0.0.1"_s, portWhereNothingListens(), r.database, r.role };
    // The server checks the password before it looks for the database, so this row needs the right
    // one; without it the failure would be about the password and not the missing database.
    if (how == u"missing")
        credentials.password = r.password;
    // checkConnection() reports failure by throwing AppError, so a string still empty after the
    // block means that it connected.
    QString failure;
    try {
        engineChoice::checkConnection(choice, credentials);
    } catch (const AppError &e) {
        failure = e.message();
    }
    // Success needs its own branch, because every string starts with an empty one and startsWith()
    // would accept any failure. The prefix match leaves room for details after the known text.
    if (said.isEmpty())
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    else
        QVERIFY2(failure.startsWith(said), qPrintable(failure));
}

// Builds a main() with a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TstEngineChoice)
#include "tst_engine_choice.moc"
