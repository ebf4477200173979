#pragma once

#include "core/storage/database.h"

#include <optional>

// The key-value settings table ("shop", "session", "tour_done").
std::optional<QString> getSetting(Database &db, const QString &key);
void setSetting(Database &db, const QString &key, const QString &value);

// The number of this till (the setting "till", 1 when unset or unreadable): receipt numbers run per
// till, and every till but the first shows its number in front of them.
qint64 tillNumber(Database &db);
// The same number as an SQL expression, for a document whose first statement must be its write: a
// read first would take a read lock that cannot wait for another writer to finish.
QString tillNumberSql();
