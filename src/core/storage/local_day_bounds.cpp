#include "core/storage/local_day_bounds.h"

#include <QDateTime>

namespace {

const QString kStoredForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// An empty text, not a null one: the bound must compare as text.
const QString kEmptyText = QStringLiteral("");

// A date the fast comparison may stand for, or an invalid one. The engine asks the system for local
// time only for the years 1971 to 2037 (outside them it borrows another year's offset), so the days
// a bound is drawn on keep a day's margin inside that span.
QDate plainDate(const QString &text)
{
    if (text.size() != 10)
        return {};
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid() || day.toString(Qt::ISODate) != text)
        return {};
    if (day < QDate(1971, 1, 2) || day > QDate(2037, 12, 30))
        return {};
    return day;
}

QString perRow(const QString &column, const char *op, const QString &day, Params &params)
{
    params.append(day);
    return QStringLiteral("date(%1, 'localtime') %2 ?").arg(column, QLatin1String(op));
}

} // namespace

QString utcStartOfLocalDay(const QDate &day)
{
    // Local time is UTC shifted by at most 14 hours either way, so the day begins within 15 hours of
    // its UTC midnight. The local date only grows with time, so halving finds its first second.
    const qint64 midnight = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    qint64 before = midnight - 15 * qint64(3600); // still an earlier local day
    qint64 onOrAfter = midnight + 15 * qint64(3600); // already this day or a later one
    while (onOrAfter - before > 1) {
        const qint64 middle = before + (onOrAfter - before) / 2;
        if (QDateTime::fromSecsSinceEpoch(middle, Qt::LocalTime).date() < day)
            before = middle;
        else
            onOrAfter = middle;
    }
    return QDateTime::fromSecsSinceEpoch(onOrAfter, Qt::UTC).toString(kStoredForm);
}

QString onOrAfterLocalDay(const QString &column, const QString &day, Params &params)
{
    const QDate date = plainDate(day);
    if (!date.isValid() && !day.isEmpty())
        return perRow(column, ">=", day, params);
    // Every stored time is at or after the empty text, as every local date is.
    params.append(date.isValid() ? utcStartOfLocalDay(date) : kEmptyText);
    return column + QStringLiteral(" >= ?");
}

QString onOrBeforeLocalDay(const QString &column, const QString &day, Params &params)
{
    const QDate date = plainDate(day);
    if (!date.isValid() && !day.isEmpty())
        return perRow(column, "<=", day, params);
    // No stored time is before the empty text, as no local date is at or before it.
    params.append(date.isValid() ? utcStartOfLocalDay(date.addDays(1)) : kEmptyText);
    return column + QStringLiteral(" < ?");
}
