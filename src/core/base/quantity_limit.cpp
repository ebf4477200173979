/*
 * Judges a quantity against the limit: check asks the text overload, which parses and hands the
 * number to the double overload, keeping one rule.
 */
#include "core/base/quantity_limit.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"

#include <cmath>

namespace quantityLimit {

bool exceeded(double qty)
{
    return !std::isfinite(qty) || std::fabs(qty) > maximum;
}

bool exceeded(QStringView text)
{
    const std::optional<double> qty = parseQty(text);
    return qty && exceeded(*qty);
}

QString check(QStringView text)
{
    return exceeded(text) ? texts::scanGuard::qtyTooLarge() : QString();
}

} // namespace quantityLimit
