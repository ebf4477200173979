/*
 * Turns a caught exception into the text a screen shows, and can recover the failure kind from
 * that text later. An engine code is mapped to a kind and the kind to a sentence; an empty
 * sentence means the exception's own words are used instead. The reverse lookup compares against
 * the same sentences, so both directions depend on one wording.
 */
#include "core/storage/storage_failure.h"

#include "core/base/texts.h"
#include "core/storage/database.h"

#include <QLoggingCategory>

#include <sqlite3.h>

// Shares its category name with the storage thread's log, so one filter rule covers both.
Q_LOGGING_CATEGORY(lcStorageFailure, "qelbo.storage")

StorageFailure storageFailureOf(int sqliteCode)
{
    // This extended code names the folder, not the file: the journal beside the file cannot be made.
    if (sqliteCode == SQLITE_READONLY_DIRECTORY)
        return StorageFailure::ReadOnlyFolder;
    // Extended codes keep the primary code in their low byte (SQLITE_IOERR_WRITE, SQLITE_BUSY_SNAPSHOT).
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StorageFailure::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return StorageFailure::CannotOpen;
    // The read-only folder code has this same low byte (1544 & 0xff is 8), so it must be tested
    // before the switch.
    case SQLITE_READONLY:
        return StorageFailure::ReadOnly;
    case SQLITE_NOTADB:
        return StorageFailure::NotADatabase;
    case SQLITE_CORRUPT:
        return StorageFailure::Malformed;
    case SQLITE_FULL:
        return StorageFailure::DiskFull;
    // For example, SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, which is SQLITE_IOERR.
    case SQLITE_IOERR:
        return StorageFailure::DiskError;
    default:
        return StorageFailure::Other;
    }
}

StorageFailure storageFailureOf(const std::exception &e)
{
    // A text worded here (a failed import record, a refused migration) carries no code: it already
    // says what it means.
    const auto *db = dynamic_cast<const DatabaseError *>(&e);
    // The pointer cast yields null for other exception types, and code 0 is treated as carrying no
    // engine failure.
    return db && db->code() != 0 ? storageFailureOf(db->code()) : StorageFailure::Other;
}

QString storageFailureSentence(StorageFailure kind)
{
    switch (kind) {
    case StorageFailure::Busy:
        return texts::errors::databaseBusy();
    case StorageFailure::CannotOpen:
        return texts::errors::databaseCannotOpen();
    case StorageFailure::ReadOnly:
        return texts::errors::databaseReadOnly();
    case StorageFailure::ReadOnlyFolder:
        return texts::errors::databaseFolderReadOnly();
    case StorageFailure::NotADatabase:
        return texts::errors::databaseNotADatabase();
    case StorageFailure::Malformed:
        return texts::errors::databaseMalformed();
    case StorageFailure::DiskFull:
        return texts::errors::diskFull();
    case StorageFailure::DiskError:
        return texts::errors::diskError();
    case StorageFailure::Other:
        break;
    }
    return {};
}

StorageFailure storageFailureOfText(const QString &text)
{
    // Other must stay out of this list: its sentence is empty, and every text ends with an empty
    // string. A new kind with a sentence has to be added here as well.
    for (const StorageFailure kind : { StorageFailure::Busy, StorageFailure::CannotOpen,
             StorageFailure::ReadOnly, StorageFailure::ReadOnlyFolder, StorageFailure::NotADatabase,
             StorageFailure::Malformed, StorageFailure::DiskFull, StorageFailure::DiskError }) {
        // The comparison is case-sensitive, so a sentence whose first letter sentenceStart() has
        // changed no longer matches.
        if (text.endsWith(storageFailureSentence(kind)))
            return kind;
    }
    return StorageFailure::Other;
}

QString storageFailureText(const std::exception &e)
{
    QString sentence = storageFailureSentence(storageFailureOf(e));
    if (sentence.isEmpty())
        return QString::fromUtf8(e.what());
    // Logged only when a sentence replaces the engine's words, which would otherwise be lost.
    qCWarning(lcStorageFailure).noquote() << "storage failure:" << e.what();
    return sentence;
}

QString sentenceStart(const QString &text)
{
    // Only the first character changes: "disk full" becomes "Disk full".
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}
