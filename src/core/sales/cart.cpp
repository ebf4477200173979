#include "core/sales/cart.h"

#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = unsigned __int128;

// Digits kept after the decimal point of a typed discount. Nobody types more; the cut keeps the
// arithmetic below in 128 bits.
constexpr int kMaxFractionDigits = 16;

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return sum;
}

// A positive decimal exactly as typed: mantissa / 10^scale. Binary doubles would put 2.3 % of 500
// kopecks a hair below the half it is and round it the wrong way.
struct Decimal {
    Wide mantissa = 0;
    int scale = 0;
};

Wide pow10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Only called on a text that parseQty accepted and found positive, so its shape is known.
Decimal exactDecimal(QString text, int integerDigitsAtMost)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    QString digits;
    int fraction = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            point = true;
        } else if (c.isDigit()) {
            digits.append(c);
            if (point)
                ++fraction;
        } else {
            break; // the exponent
        }
    }
    int exponent = 0;
    if (i < text.size())
        exponent = text.mid(i + 1).toInt();
    int scale = fraction - exponent;
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    if (scale < 0) {
        digits.append(QString(-scale, u'0'));
        scale = 0;
    }
    if (scale > kMaxFractionDigits) {
        digits.chop(std::min<qsizetype>(scale - kMaxFractionDigits, digits.size()));
        scale = kMaxFractionDigits;
    }
    // The callers have capped the value, so the integer part is short; this is a guard, not a rule.
    if (digits.size() - scale > integerDigitsAtMost)
        digits = QString(integerDigitsAtMost + scale, u'9');
    Decimal d;
    d.scale = scale;
    for (QChar c : std::as_const(digits))
        d.mantissa = d.mantissa * 10 + Wide(c.unicode() - u'0');
    return d;
}

// numerator / denominator rounded to the nearest integer, halves upward.
Wide divideHalfUp(Wide numerator, Wide denominator)
{
    const Wide q = numerator / denominator;
    const Wide r = numerator % denominator;
    return 2 * r >= denominator ? q + 1 : q;
}

QString plainDecimal(double value)
{
    // Sums of decimals pick up binary noise (1.1 + 1); fifteen significant digits drop it.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e'))
        text = QString::number(value, 'f', 6);
    if (text.contains(u'.') && !text.contains(u'e')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

QString discountModeCode(DiscountMode mode)
{
    return mode == DiscountMode::Amount ? QStringLiteral("amount") : QStringLiteral("percent");
}

DiscountMode discountModeFromCode(const QString &code)
{
    return code == QLatin1String("amount") ? DiscountMode::Amount : DiscountMode::Percent;
}

QList<CartLine> addToCart(QList<CartLine> cart, const StockRow &row)
{
    for (CartLine &line : cart) {
        if (line.row.variant_id == row.variant_id) {
            line.qty = plainDecimal(parseQty(line.qty).value_or(0) + 1);
            return cart;
        }
    }
    CartLine line;
    line.row = row;
    cart.append(line);
    return cart;
}

qint64 discountAmount(const QString &text, DiscountMode mode, qint64 base)
{
    if (base <= 0)
        return 0;
    const QString trimmed = text.trimmed();
    // Blanks count only at the ends: "1 000" is no number here, though a price field would take it.
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }))
        return 0;
    const std::optional<double> number = parseQty(trimmed);
    if (!number || !std::isfinite(*number) || *number <= 0)
        return 0;

    if (mode == DiscountMode::Percent) {
        // Far above 100 the exact digits do not matter: it is 100 %, the whole base.
        if (*number >= 200)
            return base;
        const Decimal n = exactDecimal(trimmed, 3);
        const Wide hundredPercent = 100 * pow10(n.scale);
        const Wide percent = std::min(n.mantissa, hundredPercent);
        const Wide raw = divideHalfUp(Wide(base) * percent, hundredPercent);
        return qint64(std::min(raw, Wide(base)));
    }
    // Roubles: well above the base they are the base.
    if (*number * 100 >= 2 * double(base))
        return base;
    const Decimal n = exactDecimal(trimmed, 19);
    const Wide raw = divideHalfUp(n.mantissa * 100, pow10(n.scale));
    return qint64(std::min(raw, Wide(base)));
}

double lineQty(const CartLine &line)
{
    const std::optional<double> qty = parseQty(line.qty);
    return qty && std::isfinite(*qty) ? *qty : 0;
}

qint64 lineGross(const CartLine &line)
{
    return grossKopecks(lineQty(line), line.row.sale_price);
}

qint64 lineDiscount(const CartLine &line)
{
    // A negative quantity can only be typed by hand, adds nothing to the receipt and is not sold; a
    // discount "on" it would have nothing to come off, so it has none. Without this the discount
    // total would count a discount that no sum ever shows.
    const qint64 gross = lineGross(line);
    if (gross <= 0)
        return 0;
    return discountAmount(line.disc, line.mode, gross);
}

SaleLine saleLine(const CartLine &line)
{
    SaleLine sale;
    sale.variant_id = line.row.variant_id;
    sale.qty = lineQty(line);
    sale.price = line.row.sale_price;
    sale.discount = lineDiscount(line);
    return sale;
}

qint64 lineSum(const CartLine &line)
{
    return lineTotal(saleLine(line));
}

CartTotals cartTotals(const QList<CartLine> &cart, const ReceiptDiscount &receipt)
{
    CartTotals t;
    qint64 lineDiscounts = 0;
    for (const CartLine &line : cart) {
        const SaleLine sale = saleLine(line);
        t.subtotal = saturatedAdd(t.subtotal, lineTotal(sale));
        lineDiscounts = saturatedAdd(lineDiscounts, sale.discount);
    }
    t.receiptDiscount = discountAmount(receipt.value, receipt.mode, t.subtotal);
    t.total = t.subtotal - t.receiptDiscount;
    t.discountTotal = saturatedAdd(lineDiscounts, t.receiptDiscount);
    t.beforeDiscounts = saturatedAdd(t.subtotal, lineDiscounts);
    return t;
}

QList<SaleLine> linesToSell(const QList<CartLine> &cart)
{
    QList<SaleLine> lines;
    for (const CartLine &line : cart) {
        const SaleLine sale = saleLine(line);
        if (sale.qty > 0)
            lines.append(sale);
    }
    return lines;
}
