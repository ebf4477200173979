#include "core/storage/backup_rotation.h"

#include <QHash>

#include <algorithm>

namespace {

// An ISO week as one comparable number.
qint64 weekKey(const QDate &date)
{
    int year = 0;
    const int week = date.weekNumber(&year);
    return qint64(year) * 100 + week;
}

} // namespace

QSet<QString> BackupRotation::kept(const QList<BackupCopy> &copies, const QDate &today)
{
    QList<BackupCopy> newestFirst = copies;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
        [](const BackupCopy &a, const BackupCopy &b) { return a.created > b.created; });

    QSet<QString> keep;
    QSet<QDate> days;
    QSet<qint64> weeks;
    for (const BackupCopy &copy : newestFirst) {
        const QDate day = copy.created.toLocalTime().date();
        if (day > today) {
            keep.insert(copy.path);
            continue;
        }
        if (day == today || (copy.beforeRestore && day.daysTo(today) <= kBeforeRestoreDays))
            keep.insert(copy.path);
        // Going from the newest, the first copy met of a day or a week is that day's or week's newest.
        if (!days.contains(day) && days.size() < kDaily) {
            days.insert(day);
            keep.insert(copy.path);
        }
        const qint64 week = weekKey(day);
        if (!weeks.contains(week) && weeks.size() < kWeekly) {
            weeks.insert(week);
            keep.insert(copy.path);
        }
    }
    return keep;
}
