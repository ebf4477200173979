/*
 * Does the arithmetic of returns in integers: quantities become thousandths, money stays in
 * kopecks, and wide products go through 128 bits. spreadDiscount gives each line its part of the
 * receipt discount, from which a line's paid amount follows; refundFor turns a returned quantity
 * into money, and splitRefund divides that between cash and card. No state is kept between calls,
 * so earlier returns count only through the figures passed in.
 */
#include "core/sales/refunds.h"

#include "core/base/app_error.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A quantity as whole thousandths, the precision it is shown and compared with.
qint64 milli(double qty)
{
    // A quantity that has no value in thousandths counts as 0, which refundFor then refuses as not
    // positive.
    return qtyThousandths(qty).value_or(0);
}

} // namespace

QList<Kopecks> spreadDiscount(const QList<DiscountedLine> &lines, Kopecks discount)
{
    QList<Kopecks> shares(lines.size(), 0);
    __int128 sum = 0;
    for (const DiscountedLine &line : lines)
        sum += std::max<Kopecks>(line.total, 0);
    const __int128 spread = std::clamp<__int128>(discount, 0, sum);
    // Leaving here also covers a sum of 0, by which the loop below would otherwise divide.
    if (spread == 0)
        return shares;

    QList<__int128> remainders(lines.size(), 0);
    __int128 given = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const __int128 exact = spread * std::max<Kopecks>(lines.at(i).total, 0);
        shares[i] = Kopecks(exact / sum);
        remainders[i] = exact % sum;
        given += shares.at(i);
    }
    // Three lines of 100 with a discount of 100 each get 10000 / 300 = 33, remainder 100, so 99 is
    // given and one kopeck is left. The remainders tie, and the lowest id gets 34. Settling ties
    // by id keeps the shares the same in whatever order the lines come.
    QList<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (remainders.at(a) != remainders.at(b))
            return remainders.at(a) > remainders.at(b);
        return lines.at(a).sale_item_id < lines.at(b).sale_item_id;
    });
    // Fewer kopecks are left over than there are lines with a remainder.
    for (qsizetype k = 0; given < spread; ++k, ++given)
        ++shares[order.at(k)];
    return shares;
}

double returnableQty(const RefundableLine &line)
{
    return double(std::max<qint64>(milli(line.sold_qty) - milli(line.returned_qty), 0)) / 1000.0;
}

Kopecks refundFor(const RefundableLine &line, double qty)
{
    if (!std::isfinite(qty))
        throw AppError(texts::errors::qtyNotFinite());
    const qint64 asked = milli(qty);
    if (asked <= 0)
        throw AppError(texts::returns::qtyNotPositive());
    const qint64 sold = milli(line.sold_qty);
    const qint64 before = milli(line.returned_qty);
    if (before + asked > sold)
        throw AppError(texts::returns::moreThanSold(formatQty(returnableQty(line))));
    const Kopecks left = std::max<Kopecks>(line.paid - line.refunded, 0);
    // The closing return takes the rest instead of a rounded share. For 3 pieces paid 100, the
    // first two returns give 33 each, and the last gives 34, not 33.
    if (before + asked == sold)
        return left;
    // paid × asked / sold, halves upward; never more than is left, whatever earlier rounding did.
    const __int128 twice = __int128(2) * line.paid * asked + sold;
    const Kopecks share = Kopecks(twice / (__int128(2) * sold));
    return std::clamp<Kopecks>(share, 0, left);
}

RefundSplit splitRefund(Kopecks refund, const PaidSplit &paid, RefundMethod method)
{
    switch (method) {
    case RefundMethod::Cash:
        return { refund, 0 };
    case RefundMethod::Card:
        return { 0, refund };
    case RefundMethod::AsPaid:
        break;
    }
    // With 300 paid in cash and 100 of it already refunded, a refund of 500 gives 200 in cash and
    // 300 to the card.
    const Kopecks cashLeft = std::max<Kopecks>(paid.cash_paid - paid.cash_refunded, 0);
    const Kopecks cash = std::min(refund, cashLeft);
    return { cash, refund - cash };
}
