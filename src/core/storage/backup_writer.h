#pragma once

#include "core/storage/backup_copy.h"

#include <functional>

class BackupFolder;

// Writes one copy of a database file with SQLite's online backup: through a connection of its own,
// a few pages at a time with a short pause in between, so that the application's own connection
// keeps writing meanwhile (in WAL mode a reader never holds a writer up). The live file is never
// copied as bytes: its last transactions may still be in the WAL beside it.
//
// The copy is written under a temporary name, turned into a single self-contained file (rollback
// journal, no WAL beside it), checked with integrity_check and only then renamed into place, so a
// crash at any point leaves either a whole checked copy or none. Synchronous: callers run it on a
// worker thread.
class BackupWriter {
public:
    struct Options {
        int pagesPerStep = 512; // 2 MiB at the default page size
        int pauseMs = 2;
        // Pages copied so far and in all; called on the writing thread.
        std::function<void(qint64 done, qint64 total)> progress;
        // Called when the pages are copied and the check begins (it tells no progress of its own).
        std::function<void()> checking;
        // The copy keeps the data a restore is about to replace; its name says so.
        bool beforeRestore = false;
        // Test seam: runs on the written temporary file before it is checked.
        std::function<void(const QString &temporaryPath)> beforeCheck;
    };

    // Copies the database at source into a new file of folder named after moment. Throws AppError
    // saying what failed; a copy that fails its check is deleted before that (and logged).
    static BackupCopy write(
        const QString &source, const BackupFolder &folder, const QDateTime &moment, const Options &options);
    static BackupCopy write(const QString &source, const BackupFolder &folder, const QDateTime &moment);

    // Test seam for the copies written on the application's own paths (the settings tab, the copies at
    // start and quit): runs like Options::beforeCheck when the options name none. Set it while no copy
    // is being written; an empty function ends it.
    static void setBeforeCheckForTesting(std::function<void(const QString &temporaryPath)> hook);

    // "ok", or what integrity_check (or opening the file) found wrong.
    static QString check(const QString &file);
    // Products not in the archive, or -1 when the file cannot be read.
    static qint64 countProducts(const QString &file);
    // Whether two copies hold the same pages. The header fields that count writes to the file itself
    // are left out, since two copies of unchanged data differ only there.
    static bool sameContent(const QString &a, const QString &b);
};
