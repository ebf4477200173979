#pragma once

#include "core/storage/migration.h"

#include <QString>

// A copy made ready to replace the live data, in a scratch file beside the live file. The copy is
// checked page by page, must hold this program's data, is copied into the scratch file and brought up
// to the current migrations there, and the result is checked again. Only then may it replace anything;
// until then nothing but the scratch file has been written, and whatever fails removes it. It is
// removed too when this object goes, unless it was installed.
class RestoreScratch {
public:
    // Throws AppError saying why the copy cannot be used.
    RestoreScratch(const QString &livePath, const QString &copyPath,
        const QList<Migration> &migrations = appMigrations());
    ~RestoreScratch();
    RestoreScratch(const RestoreScratch &) = delete;
    RestoreScratch &operator=(const RestoreScratch &) = delete;

    const QString &path() const { return m_path; }
    // Where the scratch file of a live file lives: beside it, so that a rename can put it in place.
    static QString pathFor(const QString &livePath);
    // Clears away what a restore cut off by a crash left beside the live file.
    static void removeLeftOver(const QString &livePath);

    struct Contents {
        qint64 products = 0; // not in the archive
        qint64 sales = 0;
    };
    Contents contents() const;
    // Drops the signed-in session the copy holds, so that whoever comes next signs in.
    void forgetSession();
    // Puts the prepared file at target in one rename; only for a target no connection has open.
    // Throws AppError when the rename fails (the target is then as it was).
    void installAs(const QString &target);

private:
    QString m_path;
    bool m_installed = false;
};
