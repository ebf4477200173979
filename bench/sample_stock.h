#pragma once

// The catalogue of the screen benchmarks, made as `qelbo --demo=N` makes it: the sample shop of that
// many variants and its sixty days of trade, posted through the repository, in the application's
// own file, with no preparation the application does not do itself.

#include "core/demo/demo_shop.h"
#include "core/storage/host_database.h"

#include <QStringList>

namespace sample {

// Fills a new file at path; returns the barcodes of its variants in the order they were made.
inline QStringList buildStock(const QString &path, int variantCount)
{
    const auto db = HostDatabase::open(path);
    DemoShopOptions options;
    options.variants = variantCount;
    DemoShop(options).fill(*db);
    QStringList barcodes;
    for (const Row &row : db->select(QStringLiteral("SELECT barcode FROM variants WHERE barcode IS NOT NULL "
                                                    "ORDER BY id")))
        barcodes.append(row.at(0).toString());
    return barcodes;
}

} // namespace sample
