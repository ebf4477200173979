#pragma once

#include "core/scanning/barcode_forms.h"
#include "core/storage/catalogue_repository.h"

#include <optional>

// A live variant found for a scanned or typed code, and the form of the code that found it.
struct BarcodeMatch {
    StockRow row;
    BarcodeForm form = BarcodeForm::Exact;
    QString code; // the form that matched, as it is stored
};

// findByBarcode first; the code as given always wins. Only when it finds nothing are the other forms
// tried, in order: without hyphens and spaces, the EAN-13 without its add-on, the ISBN-10 / EAN-13
// counterpart. Nothing for a blank code or when no form is stored.
std::optional<BarcodeMatch> findByBarcodeForms(Database &db, const QString &code);
