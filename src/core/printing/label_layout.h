#pragma once

#include "core/base/kopecks.h"
#include "core/printing/barcode_symbol.h"
#include "core/printing/label_templates.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// What one price label shows.
struct LabelItem {
    qint64 variantId = 0;
    QString title;
    QString author;
    QString variant; // empty for a product of one variant
    Kopecks price = 0;
    QString barcode; // empty: the label carries no barcode
    int count = 1; // labels of this item (a goods receipt's received quantity)
};

// The labels to print: each item count times copies times, in order. A count below 1 prints one.
QList<LabelItem> expandLabels(const QList<LabelItem> &items, int copies);

// Where the parts of one label go, in millimetres from the label's top left corner. An empty
// rectangle is a part the label does not show.
struct LabelPlan {
    QList<QRectF> titleLines;
    QRectF author;
    QRectF variant;
    QRectF price;
    std::optional<BarcodeSymbol> symbol;
    QRectF bars; // the bars alone; the quiet zones lie left and right of it, inside the label
    QRectF digits; // the code's text under the bars
    qreal moduleMm = 0; // a whole number of printer dots
};

// Narrower modules than these are not read reliably by the scanners shops have, whatever the printer.
inline constexpr qreal minModuleMm = 0.19;
inline constexpr int minModuleDots = 2;

// The plan of item's label on tmpl for a printer of dpi dots per inch. A code that cannot be printed
// readably there (its modules and quiet zones do not fit, or a module would come out narrower than
// minModuleDots or minModuleMm) or cannot be encoded at all throws AppError with the reason.
LabelPlan planLabel(const LabelTemplate &tmpl, const LabelItem &item, int dpi);

// Checks every label of items at once, before anything is printed; throws the first refusal.
void checkLabels(const LabelTemplate &tmpl, const QList<LabelItem> &items, int dpi);
