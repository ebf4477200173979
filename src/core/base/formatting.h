#pragma once

// Turns stored values into display text and typed or imported text back into stored values, in the
// Russian way of writing numbers: decimal comma, thousands grouped by U+00A0, "₽" after the amount.
// Money is always whole Kopecks; nothing here ever throws.

#include "core/base/kopecks.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// "1 234,56 ₽" (U+00A0 between groups and before the sign), "-12,50 ₽", "0,05 ₽".
QString formatMoney(Kopecks kopecks);

// At most three fraction digits, trailing zeros dropped: "1 234,568", "2,5". Rounds the shortest decimal
// form of the value half away from zero, so 1.0005 (stored as 1.000499…) shows "1,001".
QString formatQty(double qty);
// The same rounding as a whole number of thousandths, with the sign: 0.1415 gives 142, -2.5 gives
// -2500. Nothing for NaN, an infinity or a magnitude of 10^15 and more.
std::optional<qint64> qtyThousandths(double qty);

// Reads a typed price: every kind of white space is ignored, the first comma is the decimal point, an
// exponent is allowed, an empty text is 0. Gives nothing when the text is no usable number (letters,
// a second comma, "₽", an amount beyond qint64); callers that treat that as 0 use value_or(0).
std::optional<Kopecks> parseMoney(QStringView text);

// The same reading as parseMoney, without turning the number into kopecks or rounding it.
std::optional<double> parseQty(QStringView text);

// The longest text a stored field holds, in UTF-16 units: a line edit's own limit and a spreadsheet
// cell's, so that every stored text fits both a form and an exported workbook.
constexpr qsizetype kMaxTextLength = 32767;

// Editable text for a price field: "" for 0 or no price (so the placeholder shows), "123", "123,50",
// "0,05", "-5". parseMoney reads it back to the same kopecks.
QString moneyInputText(std::optional<Kopecks> kopecks);

// A product with several variants is shown as "Title · Variant"; with one variant just by its title.
QString productLabel(const QString &title, const QString &variantName, qint64 variantCount);

// Any row that carries them: StockRow, MovementRow, TopSellerRow.
template <typename Row>
concept LabelledRow = requires(const Row &r)
{
    productLabel(r.title, r.variant_name, r.variant_count);
};

template <LabelledRow Row> QString productLabel(const Row &row)
{
    return productLabel(row.title, row.variant_name, row.variant_count);
}

// YYYY-MM-DD of the local calendar day of moment; empty for an invalid moment.
QString isoDate(const QDateTime &moment);
QString isoDate(QDate date);

// A moment as the storage gives it, local "2026-12-19 14:05:31", as a user reads it: "19.12.2026 14:05".
// Anything else is shown as it is.
QString formatStoredMoment(const QString &local);

// Today, and the day n × 24 hours before now, as YYYY-MM-DD in local time (reads Clock).
QString today();
QString daysAgo(qint64 days);

// A sale's receipt number as it is printed and shown: six digits at least ("000153"), with the till
// in front for every till but the first ("2-000153"), so that the first till's numbers read the
// same before and after a second till exists, and no two tills' numbers ever look alike.
QString formatReceiptNo(qint64 till, qint64 number);

struct ReceiptNo {
    qint64 till = 1;
    qint64 number = 0;
    bool operator==(const ReceiptNo &) const = default;
};

// Reads a typed or scanned receipt number back: "153", "000153", "№ 153" or "2-000153" (white
// space ignored). A number without a till is of defaultTill. Nothing for anything else, or 0.
std::optional<ReceiptNo> parseReceiptNo(QStringView text, qint64 defaultTill = 1);
