#include "core/storage/sql_bridge.h"

#include "core/base/texts.h"

#include "core/base/app_info.h"

#include <QDir>

SqlBridge::SqlBridge(QString folder)
    : m_folder(std::move(folder))
{ }

void SqlBridge::addMigrations(const QString &connectionName, QList<Migration> migrations)
{
    // QHash::insert only copies; assigning through operator[] lets the list move in.
    m_migrations[connectionName] = std::move(migrations);
}

std::unique_ptr<HostDatabase> SqlBridge::load(const QString &connectionName)
{
    const QString scheme = QStringLiteral("sqlite:");
    const QString file = connectionName.mid(scheme.size());
    // Only a plain file name inside the configuration folder: a name must never reach elsewhere.
    if (!connectionName.startsWith(scheme) || file.isEmpty() || file.contains(u'/') || file.contains(u'\\')
        || file == u"." || file == u"..")
        throw DatabaseError(texts::errors::badDatabaseName(connectionName));
    const QList<Migration> migrations = m_migrations.take(connectionName);
    return HostDatabase::open(QDir(m_folder).filePath(file), migrations);
}

SqlBridge &SqlBridge::application()
{
    static SqlBridge bridge = [] {
        SqlBridge b(appConfigDir());
        b.addMigrations(QString::fromLatin1(kConnectionName), appMigrations());
        return b;
    }();
    return bridge;
}
