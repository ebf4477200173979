#pragma once

#include "core/storage/backup_copy.h"

#include <QDate>
#include <QLoggingCategory>
#include <QStringList>

// The backups' log: copies written, checked, refused and removed.
Q_DECLARE_LOGGING_CATEGORY(lcBackup)

// The folder that holds the copies of the database, named by the moment they were made
// ("qelbo-2026-12-15_13-40-00-123.db", UTC), so that the names sort by age and say it. A copy is
// written under a temporary name first and renamed when whole and checked; temporary files are
// never listed and are cleared away when left behind by a crash. The copy of the data a restore
// replaced carries a mark after the moment ("…-123-before-restore.db").
class BackupFolder {
public:
    explicit BackupFolder(QString path);
    const QString &path() const { return m_path; }

    // "backups" in the application's data folder (~/.local/share/ru.qelbo.desktop/backups on Linux).
    static QString defaultPath();
    static void setDefaultPathForTesting(const QString &path);

    // The copies, newest first, without opening them (products stays -1).
    QList<BackupCopy> list() const;
    // A free name for a copy made at moment.
    QString newCopyPath(const QDateTime &moment, bool beforeRestore = false) const;
    // Where a copy is written before it is renamed to finalPath.
    static QString temporaryPath(const QString &finalPath);
    // Deletes what an interrupted write left: temporary files and their journals.
    void removeTemporaries() const;
    // Deletes the copies rotation no longer keeps; returns their paths.
    QStringList rotate(const QDate &today) const;

private:
    QString m_path;
};
