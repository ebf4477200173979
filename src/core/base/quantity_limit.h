#pragma once

#include <QString>
#include <QStringView>

// The most of one thing any quantity field takes: a line of a delivery or of a sale, a receipt into or
// a write-off from stock, an opening quantity, a minimum. No shop counts more of one variant, and a
// barcode that landed in a quantity box is always far beyond it.
namespace quantityLimit {

constexpr double maximum = 999999;

// Beyond the limit either way, or no finite number at all (an overflowing text).
bool exceeded(double qty);
// A typed quantity that reads as a number (parseQty's reading) beyond the limit. Text that is no
// number is left to the field's own checks.
bool exceeded(QStringView text);
// The message for a field whose text exceeds the limit; empty when it does not.
QString check(QStringView text);

} // namespace quantityLimit
