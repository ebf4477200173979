/*
 * Creates a role that must log in with a password, and a database it owns, on the test cluster.
 * passwordRole() does this once per process: it drops leftovers of the same names, creates both,
 * then has requirePassword() change the cluster's access rules. The administrative SQL goes
 * through the cluster's own connection, whose text also supplies the socket and port.
 */
#include "support/password_role.h"

#include "core/storage/server_database.h"
#include "support/test_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace testEngine {

namespace {

void administer(const QString &sql)
{
    ServerDatabase::open(clusterConnection(), {})->executeScript(sql.toUtf8());
}

QString clusterValue(const QString &keyword)
{
    // Takes everything up to the next space: "port=5433 user=x" gives 5433 for port. A missing
    // keyword gives an empty text.
    const QRegularExpression pattern(keyword + QStringLiteral("=(\\S+)"));
    return pattern.match(clusterConnection()).captured(1);
}

// The rules file is the cluster's own, written by this machine's user or root: a first line for the
// role, then the rules as they were, and the server told to read them again.
void requirePassword(const QString &role)
{
    const QString hba
        = ServerDatabase::open(clusterConnection(), {})
              ->select(QStringLiteral("SELECT setting FROM pg_settings WHERE name = 'hba_file'"))
              .value(0)
              .value(u"setting")
              .toString();
    QFile file(hba);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the cluster's rules cannot be read at %s", qPrintable(hba));
    const QByteArray rules = file.readAll();
    file.close();
    // PostgreSQL applies the first rule that matches, so these lines must precede the existing
    // ones; other roles fall through to the old rules.
    const QByteArray first
        = QStringLiteral("local all %1 scram-sha-256\nhost all %1 127.0.0.1/32 scram-sha-256\n")
              .arg(role)
              .toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("the cluster's rules cannot be written at %s", qPrintable(hba));
    file.write(first + rules);
    file.close();
    administer(QStringLiteral("SELECT pg_reload_conf()"));
}

} // namespace

const PasswordRole &passwordRole()
{
    // The process id in the names keeps test processes running side by side apart.
    static const PasswordRole made = [] {
        const qint64 pid = QCoreApplication::applicationPid();
        PasswordRole r;
        r.role = QStringLiteral("qelbo_pw_%1").arg(pid);
        r.database = QStringLiteral("qelbo:pw\\%1").arg(pid);
        r.password = QStringLiteral("p:a\\ss' word");
        r.socket = clusterValue(QStringLiteral("host"));
        r.port = clusterValue(QStringLiteral("port")).toInt();
        // The database goes before the role, since PostgreSQL refuses to drop a role that still
        // owns one. Its name holds a colon and a backslash, hence the double quotes.
        administer(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(r.database));
        administer(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r.role));
        // An apostrophe is doubled inside an SQL literal; replace() works on a copy, so r.password
        // keeps the real text.
        administer(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                       .arg(r.role, QString(r.password).replace(u'\'', QStringLiteral("''"))));
        administer(QStringLiteral("CREATE DATABASE \"%1\" OWNER %2").arg(r.database, r.role));
        requirePassword(r.role);
        return r;
    }();
    return made;
}

} // namespace testEngine
