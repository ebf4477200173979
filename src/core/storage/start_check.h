#pragma once

#include "core/storage/backup_copy.h"
#include "core/storage/restore_scratch.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// What the start finds at the database file before the storage opens it for good. A file the engine
// cannot read, one that fails its quick check, and one without tables while copies exist (a new shop
// would be made over it without a word) are the user's to decide on; nothing is opened for writing
// meanwhile and the file is never deleted, only kept aside under a dated name.
class StartCheck {
public:
    enum class Finding {
        Sound,
        Missing, // the first start on this profile
        Empty, // zero bytes, or no tables
        Damaged, // cannot be read, or fails the check
    };

    static StartCheck examine(const QString &databasePath);

    Finding finding() const { return m_finding; }
    // What the engine said about a damaged file; for the log and as a detail.
    const QString &problem() const { return m_problem; }
    // Damaged, or empty while there are copies to go back to.
    bool needsDecision(const QList<BackupCopy> &copies) const;

    // The newest copy of the folder that passes every check, prepared beside the database file; none
    // when no copy passes. Reads every copy it tries in full: run it off the window's thread.
    struct Offer {
        BackupCopy copy;
        RestoreScratch::Contents contents;
        std::shared_ptr<RestoreScratch> scratch;
    };
    static std::optional<Offer> newestSoundCopy(const QString &databasePath, const QString &backupsFolder);

    // Moves the file and what lies beside it (WAL, index, journal) to "qelbo-damaged-<moment>.db" in the
    // same folder; returns the new path. Throws AppError when it cannot be moved.
    static QString setAside(const QString &databasePath, const QDateTime &moment);

private:
    Finding m_finding = Finding::Sound;
    QString m_problem;
};
