#pragma once

#include "core/sales/printed_receipt.h"
#include "core/storage/database.h"

#include <optional>

// What the printed receipt of a sale or a return is made of, read back from the stored documents, and
// the shop's details that head it.

// The sale as it was posted: its lines, discounts, payment with cash handed over and change, and the
// cashier; none when there is no such sale.
std::optional<PrintedReceipt> saleReceipt(Database &db, qint64 saleId);
// The return with its lines and refunds, and the sale it took back from; none when there is no such
// return. A line's price is what it gave back per unit, its amount what it gave back.
std::optional<PrintedReceipt> returnReceipt(Database &db, qint64 returnId);

// The shop's address and ИНН, both optional, and whether a receipt prints after every sale: one
// record for the whole shop, whoever is signed in.
struct ShopDetails {
    QString address;
    QString inn;
    bool print_after_sale = false;
    bool operator==(const ShopDetails &) const = default;
};
ShopDetails shopDetails(Database &db);
// Trims both texts; an ИНН that is neither empty nor 10 or 12 digits is refused (AppError) and
// nothing is stored.
void saveShopDetails(Database &db, const ShopDetails &details);
