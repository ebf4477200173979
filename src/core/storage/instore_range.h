#pragma once

#include <QStringList>

class Database;

// Every stored barcode of 13 characters beginning with "20", archived products' included: the codes
// the shop's own range may already hold.
QStringList inStoreRangeBarcodes(Database &db);
