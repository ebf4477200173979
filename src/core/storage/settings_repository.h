#pragma once

#include "core/storage/database.h"

#include <optional>

// The key-value settings table ("shop", "session", "tour_done").
std::optional<QString> getSetting(Database &db, const QString &key);
void setSetting(Database &db, const QString &key, const QString &value);
