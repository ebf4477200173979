#pragma once

#include "core/printing/label_layout.h"
#include "core/storage/catalogue_repository.h"

// The label of a row of the stock list: the variant's name only when the product has several.
LabelItem labelItemFor(const StockRow &row);
// The labels of a delivered quantity: one per piece of a whole quantity, one for a fraction (a
// kilogram price is labelled once) or for nothing delivered.
int labelCountFor(double qty);
