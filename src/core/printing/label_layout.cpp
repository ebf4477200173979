/*
 * Works out where the parts of a price label go, and refuses barcodes that would print too fine or
 * too wide. planLabel fills one LabelPlan in two independent steps, texts first and then the
 * barcode; checkLabels runs it for its exceptions alone.
 */
#include "core/printing/label_layout.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"

#include <cmath>

namespace {

// The cutter and the peeler are not exact: the quiet zones keep this much from the label's edge.
constexpr qreal edgeMm = 0.5;
// Wider modules only make the code longer, not easier to read.
constexpr qreal maxModuleMm = 0.40;
constexpr qreal gapMm = 0.4;

qreal mmPerDot(int dpi)
{
    return 25.4 / qreal(dpi);
}

void planTexts(const LabelTemplate &t, const LabelItem &item, LabelPlan &plan)
{
    // Title, author and variant stack down from the top, while the price is measured up from the
    // bottom. The bars' space is kept even without a barcode: on a 20 mm label with smallParts the
    // price spans 5.6 to 9.8 mm.
    const qreal width = t.labelMm.width() - 2 * t.paddingMm;
    qreal y = t.paddingMm;
    for (int i = 0; i < t.titleLines; ++i) {
        plan.titleLines.append(QRectF(t.paddingMm, y, width, t.titleMm));
        y += t.titleMm;
    }
    if (t.author && !item.author.trimmed().isEmpty()) {
        plan.author = QRectF(t.paddingMm, y, width, t.smallMm);
        y += t.smallMm;
    }
    if (t.variant && !item.variant.trimmed().isEmpty())
        plan.variant = QRectF(t.paddingMm, y, width, t.smallMm);
    const qreal bottom = t.labelMm.height() - t.paddingMm;
    const qreal priceBottom = bottom - t.digitsMm - t.barsMm - gapMm;
    plan.price = QRectF(t.paddingMm, priceBottom - t.priceMm, width, t.priceMm);
}

// The module width in whole printer dots, or a refusal.
qreal moduleWidth(const LabelTemplate &t, const BarcodeSymbol &symbol, int dpi)
{
    const qreal usable = t.labelMm.width() - 2 * edgeMm;
    const qreal widest = usable / qreal(symbol.totalModules());
    if (widest < minModuleMm)
        throw AppError(texts::labels::tooWide(symbol.text, t.name));
    // Rounded down, since rounding up could push the code past the edge. An EAN-13 has 113 modules
    // with quiet zones, so a 30 mm label allows 0.257 mm each: 2 dots (0.250 mm) at 203 dpi, but 1
    // dot at 150 dpi, which is refused.
    const int dots = int(std::floor(std::min(widest, maxModuleMm) / mmPerDot(dpi)));
    const qreal module = dots * mmPerDot(dpi);
    if (dots < minModuleDots || module < minModuleMm)
        throw AppError(texts::labels::tooFine(symbol.text, t.name));
    return module;
}

void planBarcode(const LabelTemplate &t, const LabelItem &item, int dpi, LabelPlan &plan)
{
    if (item.barcode.trimmed().isEmpty())
        return;
    std::optional<BarcodeSymbol> symbol = barcodeSymbol(item.barcode);
    if (!symbol)
        throw AppError(texts::labels::notEncodable(item.barcode.trimmed()));
    plan.moduleMm = moduleWidth(t, *symbol, dpi);
    const qreal whole = symbol->totalModules() * plan.moduleMm;
    // The code is centred together with its quiet zones; EAN-13's are unequal (11 and 7 modules),
    // so its bars sit slightly right of the middle.
    const qreal left = (t.labelMm.width() - whole) / 2 + symbol->quietLeft * plan.moduleMm;
    const qreal bottom = t.labelMm.height() - t.paddingMm;
    plan.bars
        = QRectF(left, bottom - t.digitsMm - t.barsMm, symbol->modules.size() * plan.moduleMm, t.barsMm);
    plan.digits = QRectF(left, bottom - t.digitsMm, plan.bars.width(), t.digitsMm);
    // Moved last, because the rectangles above still read the symbol.
    plan.symbol = std::move(symbol);
}

} // namespace

QList<LabelItem> expandLabels(const QList<LabelItem> &items, int copies)
{
    QList<LabelItem> labels;
    // Copies below 1 count as one too; an item with count 3 and 2 copies gives six labels in a
    // row.
    const int each = std::max(copies, 1);
    for (const LabelItem &item : items) {
        const int times = std::max(item.count, 1) * each;
        for (int i = 0; i < times; ++i)
            labels.append(item);
    }
    return labels;
}

LabelPlan planLabel(const LabelTemplate &tmpl, const LabelItem &item, int dpi)
{
    LabelPlan plan;
    planTexts(tmpl, item, plan);
    // The floor of 1 keeps mmPerDot from dividing by zero; so coarse a printer then has its
    // barcode refused.
    planBarcode(tmpl, item, std::max(dpi, 1), plan);
    return plan;
}

void checkLabels(const LabelTemplate &tmpl, const QList<LabelItem> &items, int dpi)
{
    for (const LabelItem &item : items)
        planLabel(tmpl, item, dpi);
}
