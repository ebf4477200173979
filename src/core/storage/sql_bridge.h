#pragma once

#include "core/storage/host_database.h"
#include "core/storage/migration.h"

#include <QHash>

#include <memory>

// Resolves connection names such as "sqlite:qelbo.db" to files in the configuration folder and
// hands each name's migration list to the first load only: later loads in the same process open
// the file without migrating again.
class SqlBridge {
public:
    static constexpr char kConnectionName[] = "sqlite:qelbo.db";

    explicit SqlBridge(QString folder);
    void addMigrations(const QString &connectionName, QList<Migration> migrations);

    // Throws DatabaseError for a name that is not a plain file name under the "sqlite:" scheme,
    // or when the file cannot be opened, created or migrated.
    std::unique_ptr<HostDatabase> load(const QString &connectionName);

    // The bridge of the application: qelbo.db in appConfigDir() with the application's migrations.
    static SqlBridge &application();

private:
    QString m_folder;
    QHash<QString, QList<Migration>> m_migrations;
};
