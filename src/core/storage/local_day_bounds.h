#pragma once

#include "core/storage/database.h"

#include <QDate>

// Stored times are UTC texts "YYYY-MM-DD HH:MM:SS", and the reports filter them by local calendar
// days. Turning every stored time into local time (date(created_at, 'localtime')) costs the engine
// microseconds a row and keeps it off the time index; turning the two day bounds into UTC once gives
// the same rows as plain text comparisons the index can answer.

// The first stored time, as UTC text, whose local date is `day` or later. Found by asking the local
// date of UTC seconds, the direction the engine converts in, so a midnight that the clocks skip or
// repeat gives the same answer as the engine's own conversion.
QString utcStartOfLocalDay(const QDate &day);

// Conditions on a stored time column for "on the local day `day` or later" and "on the local day
// `day` or earlier", compared as texts like date(column, 'localtime') >= ? and <= ? would be: an empty
// day lets every row pass the first and none the second. The UTC value is appended to params; a day
// that is no plain date YYYY-MM-DD, or one the engine converts by a different rule (years outside
// 1971 to 2037), keeps the per-row conversion with the text itself.
QString onOrAfterLocalDay(const QString &column, const QString &day, Params &params);
QString onOrBeforeLocalDay(const QString &column, const QString &day, Params &params);
