#include "core/base/exact_amounts.h"

#include "core/base/formatting.h"

#include <cmath>

namespace {

using Wide = __int128;

// numerator / 1000 to the nearest integer, halves towards plus infinity.
Wide thousandthsHalfUp(Wide numerator)
{
    Wide quotient = numerator / 1000;
    Wide remainder = numerator % 1000;
    // Truncation went towards zero; step down so that the remainder is 0..999.
    if (remainder < 0) {
        remainder += 1000;
        quotient -= 1;
    }
    return 2 * remainder >= 1000 ? quotient + 1 : quotient;
}

qint64 heldWithinRange(Wide kopecks)
{
    if (kopecks > Wide(kMaxGrossKopecks))
        return kMaxGrossKopecks;
    if (kopecks < -Wide(kMaxGrossKopecks))
        return -kMaxGrossKopecks;
    return qint64(kopecks);
}

} // namespace

Kopecks grossKopecks(double qty, Kopecks unitPrice)
{
    if (std::isnan(qty) || unitPrice == 0)
        return 0;
    const std::optional<qint64> thousandths = qtyThousandths(qty);
    if (!thousandths) {
        // 10^15 units or an infinity: far beyond any amount, only the sign is left to get right.
        const bool negative = (qty < 0) != (unitPrice < 0);
        return negative ? -kMaxGrossKopecks : kMaxGrossKopecks;
    }
    // |thousandths| < 10^18 and |price| < 2^63: the product fits in 127 bits.
    return heldWithinRange(thousandthsHalfUp(Wide(*thousandths) * Wide(unitPrice)));
}

double roundStockQty(double total)
{
    // Beyond 2^53 millionths a double holds no sixth decimal to round to.
    constexpr double limit = 9007199254740992.0 / 1e6;
    if (!std::isfinite(total) || std::fabs(total) >= limit)
        return total;
    // The millionths are a whole number below 2^53, and dividing two exact doubles rounds correctly.
    return std::round(total * 1e6) / 1e6 + 0.0;
}
