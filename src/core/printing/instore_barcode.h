#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;

// The shop's own EAN-13 codes for goods that came without one (used books, stationery): "20", a serial
// of ten digits and the check digit. 21 to 29 are left to scale and weight codes and never made here.

// The code of a serial (1 .. 9 999 999 999); nothing outside that range.
std::optional<QString> inStoreBarcode(qint64 serial);

// The next code after the highest 20-code among taken (13 digits beginning with 20, whatever their
// check digit), never one of taken. When the serials are used up to the end, the lowest free one.
// Nothing when every serial is taken.
std::optional<QString> nextInStoreBarcode(const QStringList &taken);

// The next code for a variant: the catalogue's codes (archived products' included) and pending, the
// codes already handed out in a form not yet saved, are all taken. Throws AppError when the range is
// used up.
QString createInStoreBarcode(Database &db, const QStringList &pending = {});
