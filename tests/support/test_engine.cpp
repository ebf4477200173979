/*
 * Picks the engine from the environment at each call and hands out databases on it. On the server,
 * each scratch database is copied from a template that the first request migrates, so later ones
 * skip the migrations. Creating and dropping run over short-lived connections to the maintenance
 * database, never through the handle a test holds.
 */
#include "support/test_engine.h"

#include "core/storage/host_database.h"
#include "core/storage/server_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <atomic>

namespace testEngine {

namespace {

// Swaps the name up to the next space: "dbname=postgres user=u" with "x" gives "dbname=x user=u".
// A string without dbname= comes back unchanged.
QString withDatabase(const QString &connection, const QString &name)
{
    QString result = connection;
    result.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=") + name);
    return result;
}

// Runs one statement on the maintenance database, by a connection of its own.
void administer(const QString &sql)
{
    auto admin = ServerDatabase::open(clusterConnection(), {});
    admin->executeScript(sql.toUtf8());
}

QString templateName()
{
    // The static initializer runs once per process, and the process id keeps parallel test
    // processes apart. The DROP clears a leftover from an earlier process with the same id.
    static const QString name = [] {
        QString made = QStringLiteral("qelbo_template_%1").arg(QCoreApplication::applicationPid());
        administer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(made));
        administer(QStringLiteral("CREATE DATABASE %1").arg(made));
        // The handle is a temporary, closed at the end of this statement: PostgreSQL refuses to
        // copy a template that has other sessions connected.
        ServerDatabase::open(withDatabase(clusterConnection(), made));
        return made;
    }();
    return name;
}

} // namespace

bool onServer()
{
    return qEnvironmentVariable("QELBO_TEST_ENGINE") == u"postgres";
}

QString clusterConnection()
{
    QFile file(qEnvironmentVariable("QELBO_PG_CONNINFO_FILE"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the server's tests need the cluster of the run: no connection file at '%s'",
            qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll()).trimmed();
}

ServerScratch::ServerScratch()
{
    static std::atomic_int made { 0 };
    const QString from = templateName();
    m_name = QStringLiteral("qelbo_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    administer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
    administer(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, from));
    m_connection = withDatabase(clusterConnection(), m_name);
}

ServerScratch::~ServerScratch()
{
    // An exception leaving a destructor would end the process, so a failed drop is swallowed.
    // FORCE ends sessions still open on the database.
    try {
        administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (...) { }
}

bool refusal(const DatabaseError &e, const QString &fileWords, const QString &serverWords)
{
    return e.message().contains(onServer() ? serverWords : fileWords);
}

void executeOwn(Database &db, const QString &fileSql, const QString &serverSql)
{
    if (auto *server = dynamic_cast<ServerDatabase *>(&db))
        server->executeScript(serverSql.toUtf8());
    else
        db.execute(fileSql);
}

std::unique_ptr<Database> openDatabase(const QString &filePath, std::unique_ptr<ServerScratch> &scratch)
{
    if (!onServer())
        return HostDatabase::open(filePath);
    scratch = std::make_unique<ServerScratch>();
    return ServerDatabase::open(scratch->connection());
}

} // namespace testEngine
