#pragma once

#include "core/storage/catalogue_repository.h"

#include <QList>
#include <QString>

#include <optional>

// The texts of a product the editor is about to save that are longer than a field holds
// (kMaxTextLength). One typed or changed in the form is refused; one that is still the stored text,
// from before texts had a limit, may be cut, but only when the user agrees.
struct LongText {
    QString label; // the field's name, as the form shows it
    qsizetype length = 0;
    bool stored = false; // the text as loaded, unchanged
};

// In the form's order: title, author, publisher, each variant's name, barcode and SKU, the custom
// fields. stored is the product as loaded (none for a new one).
QList<LongText> longTexts(const ProductRecord &record, const std::optional<ProductRecord> &stored,
    const QList<CustomFieldRow> &fields);

// Every text of the record cut to kMaxTextLength.
void cutLongTexts(ProductRecord &record);
