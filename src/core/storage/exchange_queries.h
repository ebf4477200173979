#pragma once

#include "core/storage/database.h"

// The few statements of the catalogue exchange that the repository does not already offer.

// The id of the product's first variant (the only one of a product the import has just created).
qint64 firstVariantId(Database &db, qint64 productId);
