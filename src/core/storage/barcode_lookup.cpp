#include "core/storage/barcode_lookup.h"

std::optional<BarcodeMatch> findByBarcodeForms(Database &db, const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::optional<StockRow> row = findByBarcode(db, trimmed))
        return BarcodeMatch { std::move(*row), BarcodeForm::Exact, trimmed };
    // One indexed lookup per form: at most three more, and only for codes the catalogue lacks.
    for (const BarcodeCandidate &candidate : barcodeCandidates(trimmed)) {
        if (std::optional<StockRow> row = findByBarcode(db, candidate.code))
            return BarcodeMatch { std::move(*row), candidate.form, candidate.code };
    }
    return std::nullopt;
}
