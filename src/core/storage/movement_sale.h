#pragma once

#include "core/storage/database.h"

#include <optional>

// The sale a movement of the history belongs to: the history lists movements, and a return is made
// from the sale behind one of them. None for a movement of another kind or one that is not stored.
std::optional<qint64> saleOfMovement(Database &db, qint64 movementId);
