#pragma once

#include "core/storage/backup_copy.h"

#include <QDate>
#include <QSet>

// Which copies stay: the newest copy of each of the last 7 days that have copies, the newest of each
// of the last 4 weeks that have copies (a copy may count for both), and every copy of today, so that
// a copy made by hand or before a restore never vanishes at the next automatic one. Days are counted
// among the days that have copies, not back from today: after a holiday the old copies are all still
// there. Days and weeks are local calendar ones (ISO weeks, Monday first).
class BackupRotation {
public:
    static constexpr int kDaily = 7;
    static constexpr int kWeekly = 4;

    // The paths of the copies to keep.
    static QSet<QString> kept(const QList<BackupCopy> &copies, const QDate &today);
};
