#pragma once

#include "core/storage/backup_copy.h"

#include <QDate>
#include <QSet>

// Which copies stay: the newest copy of each of the last 7 days that have copies, the newest of each
// of the last 4 weeks that have copies (a copy may count for both), and every copy of today, so that
// a copy made by hand or before a restore never vanishes at the next automatic one. Days are counted
// among the days that have copies, not back from today: after a holiday the old copies are all still
// there. Days and weeks are local calendar ones (ISO weeks, Monday first).
//
// A copy dated after today (made while the clock ran ahead, or found after it was set back) is kept
// whole and takes no day's or week's place until its date is past: which of them is the newest is
// not known while the clock is wrong. A copy of the data a restore replaced stays at least 30 days,
// whatever came after it: it is the way back from a restore that was a mistake.
class BackupRotation {
public:
    static constexpr int kDaily = 7;
    static constexpr int kWeekly = 4;
    static constexpr int kBeforeRestoreDays = 30;

    // The paths of the copies to keep.
    static QSet<QString> kept(const QList<BackupCopy> &copies, const QDate &today);
};
