#pragma once

#include "core/accounts/session.h"
#include "gui/printing/receipt_sheet.h"

#include <QWidget>

#include <functional>
#include <optional>

class Storage;

// A document whose receipt is printed: a sale or a return, by its id.
struct ReceiptDocument {
    enum class Kind { Sale, Return };
    Kind kind = Kind::Sale;
    qint64 id = 0;
    bool operator==(const ReceiptDocument &) const = default;
};

// The purpose the receipt's printer is remembered under, and the key of the remembered paper.
inline constexpr QLatin1StringView kReceiptPurpose { "receipt" };
QString receiptPaperKey(std::optional<qint64> userId);

// Printing a receipt from any screen. Nothing here waits on the printer or the database: the receipt
// is read in one storage job, and a failure of either is a Russian toast in the window of the screen
// that asked, whose document is already stored and stays so.
namespace receiptPrinting {

// The preview with the printer's and the paper's choice (58 mm, 80 mm or A4, remembered for the user
// with the printer), over owner's window; it closes after printing, on Escape or "Отмена". done gets
// the drawer once the receipt is read and the drawer open.
void preview(QWidget *owner, Storage *storage, const Session &session, ReceiptDocument document,
    const std::function<void(PrintPreview *)> &done = {});
// Straight to the remembered printer and paper, without asking, when the owner has switched on
// printing after every sale; otherwise nothing.
void afterPosting(QWidget *owner, Storage *storage, const Session &session, ReceiptDocument document);

} // namespace receiptPrinting
