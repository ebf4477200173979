#pragma once

#include "core/printing/label_layout.h"

class Database;

// The labels of a posted delivery, one item per line in the order entered, each with as many labels
// as were received (labelCountFor) and the variant's current sale price and barcode.
QList<LabelItem> receiptLabelItems(Database &db, qint64 receiptId);
