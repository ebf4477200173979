#pragma once

#include "core/sales/printed_receipt.h"
#include "gui/printing/print_preview.h"

#include <QList>
#include <QSizeF>

class QPaintDevice;
class QPainter;

// The printed receipt laid out on paper: a 58 mm or 80 mm thermal roll (one page as long as the
// receipt) or an A4 sheet (a column at the top of the page, continued on the next when long).
enum class ReceiptPaper { Roll58, Roll80, A4 };

// The stored form ("58", "80", "a4") and back; an unknown text reads as the 80 mm roll.
QString receiptPaperCode(ReceiptPaper paper);
ReceiptPaper receiptPaperFromCode(const QString &code);

// The page the rows need: a roll's width and the receipt's length, or A4.
QSizeF receiptPageMm(ReceiptPaper paper, const QList<ReceiptRow> &rows);
// Paints the rows on printer (beginning its own painter); false with the reason when it could not.
bool paintReceipt(QPrinter &printer, ReceiptPaper paper, const QList<ReceiptRow> &rows, QString *error);
// The rows as a job for the preview or for printTo.
PrintJob receiptJob(ReceiptPaper paper, const QList<ReceiptRow> &rows);
