/*
 * Turns a finished sale or return into the flat list of rows that its slip is printed from.
 * receiptRows owns the list and passes it by reference to addHead, then to addLine for each line,
 * then to addPayment; they only append, so the order of the calls is the order on paper. Amounts
 * come ready from the receipt and are merely formatted, except a line's gross, which is worked out
 * from quantity and price. isValidInn stands apart: the rows print the number without calling it.
 */
#include "core/sales/printed_receipt.h"

#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"

namespace {

using Kind = ReceiptRow::Kind;

// The rows' callers hold a discount as a positive amount; the sign is turned here, for display
// only.
QString minus(Kopecks amount)
{
    return formatMoney(-amount);
}

void addHead(QList<ReceiptRow> &rows, const ReceiptShop &shop, const PrintedReceipt &receipt)
{
    // Each shop text is tested after trimming, so one made of blanks alone leaves no empty row.
    if (!shop.name.trimmed().isEmpty())
        rows.append({ Kind::Heading, shop.name.trimmed(), {} });
    if (!shop.address.trimmed().isEmpty())
        rows.append({ Kind::Centered, shop.address.trimmed(), {} });
    if (!shop.inn.trimmed().isEmpty())
        rows.append({ Kind::Centered, texts::slip::inn(shop.inn.trimmed()), {} });
    rows.append({ Kind::Rule, {}, {} });
    if (receipt.is_return) {
        rows.append({ Kind::Heading, texts::slip::returnTitle(receipt.number), {} });
        rows.append({ Kind::Centered,
            receipt.sale_number.isEmpty() ? texts::slip::withoutSale()
                                          : texts::slip::ofSale(receipt.sale_number),
            {} });
    } else {
        rows.append({ Kind::Heading, texts::slip::saleTitle(receipt.number), {} });
    }
    rows.append({ Kind::Centered, formatStoredMoment(receipt.created_at), {} });
    rows.append({ Kind::Rule, {}, {} });
}

void addLine(QList<ReceiptRow> &rows, const PrintedReceiptLine &line)
{
    rows.append({ Kind::Label, line.label, {} });
    // The no-break space keeps the number and its unit together should the text be wrapped.
    const QString qty = formatQty(line.qty) + QChar(0x00A0) + texts::units::label(line.unit);
    rows.append({ Kind::Pair, texts::slip::qtyTimesPrice(qty, formatMoney(line.price)),
        formatMoney(grossKopecks(line.qty, line.price)) });
    // Without a discount the gross just printed is already the line's amount, so two more rows
    // would only repeat it.
    if (line.discount == 0)
        return;
    rows.append({ Kind::Pair, texts::slip::lineDiscount(), minus(line.discount) });
    rows.append({ Kind::Pair, texts::slip::lineAmount(), formatMoney(line.amount) });
}

void addPayment(QList<ReceiptRow> &rows, const PrintedReceipt &receipt)
{
    if (receipt.is_return) {
        if (receipt.cash != 0)
            rows.append({ Kind::Pair, texts::slip::refundCash(), formatMoney(receipt.cash) });
        if (receipt.card != 0)
            rows.append({ Kind::Pair, texts::slip::refundCard(), formatMoney(receipt.card) });
        return;
    }
    // A sale paid wholly by card has no cash row, but one with neither cash nor card, such as a
    // total of 0, still shows cash of 0, so a sale's slip is never without a payment row.
    if (receipt.cash != 0 || receipt.card == 0)
        rows.append({ Kind::Pair, texts::slip::cash(), formatMoney(receipt.cash) });
    // Exact cash needs neither row. With cash of 45000 kopecks and 50000 received, both are
    // printed, and the change is the receipt's own figure, not a subtraction made here.
    if (receipt.cash_received && *receipt.cash_received != receipt.cash) {
        rows.append({ Kind::Pair, texts::slip::received(), formatMoney(*receipt.cash_received) });
        rows.append({ Kind::Pair, texts::slip::change(), formatMoney(receipt.change) });
    }
    if (receipt.card != 0)
        rows.append({ Kind::Pair, texts::slip::card(), formatMoney(receipt.card) });
}

} // namespace

QList<ReceiptRow> receiptRows(const ReceiptShop &shop, const PrintedReceipt &receipt)
{
    QList<ReceiptRow> rows;
    addHead(rows, shop, receipt);
    for (const PrintedReceiptLine &line : receipt.lines)
        addLine(rows, line);
    rows.append({ Kind::Rule, {}, {} });
    if (receipt.discount != 0) {
        rows.append({ Kind::Pair, texts::slip::subtotal(), formatMoney(receipt.subtotal) });
        rows.append({ Kind::Pair, texts::slip::receiptDiscount(), minus(receipt.discount) });
    }
    rows.append({ Kind::Total, receipt.is_return ? texts::slip::refundTotal() : texts::slip::total(),
        formatMoney(receipt.total) });
    addPayment(rows, receipt);
    rows.append({ Kind::Rule, {}, {} });
    if (!receipt.cashier.isEmpty())
        rows.append({ Kind::Pair, texts::slip::cashier(), receipt.cashier });
    if (!receipt.is_return)
        rows.append({ Kind::Centered, texts::slip::thanks(), {} });
    return rows;
}

// Looks at length and characters only. The comparison with '0' to '9' is narrower than
// QChar::isDigit, which also accepts the digits of other scripts.
bool isValidInn(const QString &inn)
{
    if (inn.size() != 10 && inn.size() != 12)
        return false;
    for (const QChar c : inn) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
