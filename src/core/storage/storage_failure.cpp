#include "core/storage/storage_failure.h"

#include "core/base/texts.h"
#include "core/storage/database.h"

#include <sqlite3.h>

StorageFailure storageFailureOf(int sqliteCode)
{
    // Extended codes keep the primary code in their low byte (SQLITE_IOERR_WRITE, SQLITE_READONLY_DBMOVED).
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return StorageFailure::DiskFull;
    case SQLITE_READONLY:
        return StorageFailure::ReadOnly;
    case SQLITE_IOERR:
        return StorageFailure::DiskError;
    default:
        return StorageFailure::Other;
    }
}

QString storageFailureText(const std::exception &e)
{
    // Only an engine failure carries a code; a text worded here (a failed import record, a refused
    // migration) already says what it means.
    if (const auto *db = dynamic_cast<const DatabaseError *>(&e)) {
        switch (storageFailureOf(db->code())) {
        case StorageFailure::DiskFull:
            return texts::errors::diskFull();
        case StorageFailure::ReadOnly:
            return texts::errors::databaseReadOnly();
        case StorageFailure::DiskError:
            return texts::errors::diskError();
        case StorageFailure::Other:
            break;
        }
    }
    return QString::fromUtf8(e.what());
}
