#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One copy of the database in the backups folder.
struct BackupCopy {
    QString path;
    QDateTime created; // the moment in its name (UTC)
    qint64 bytes = 0;
    qint64 products = -1; // products not in the archive; -1 when the copy could not be read
    bool beforeRestore = false; // the data as they were before a restore replaced them
};

Q_DECLARE_METATYPE(BackupCopy)
