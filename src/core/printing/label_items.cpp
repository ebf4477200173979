#include "core/printing/label_items.h"

#include <cmath>

namespace {
// More labels than this from one line are a typing slip, not a delivery to label piece by piece.
constexpr int maxLabelsPerLine = 500;
} // namespace

LabelItem labelItemFor(const StockRow &row)
{
    LabelItem item;
    item.variantId = row.variant_id;
    item.title = row.title;
    item.author = row.author.value_or(QString());
    item.variant = row.variant_count > 1 ? row.variant_name : QString();
    item.price = row.sale_price;
    item.barcode = row.barcode.value_or(QString());
    return item;
}

int labelCountFor(double qty)
{
    if (!std::isfinite(qty) || qty < 1 || std::floor(qty) != qty)
        return 1;
    return int(std::min(qty, double(maxLabelsPerLine)));
}
