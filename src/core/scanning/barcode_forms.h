#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The other ways one book's code gets written. A catalogue keeps a barcode as it was first typed or
// scanned, while the same book later arrives as a hyphenated ISBN from a supplier's list, as an EAN-13
// with the price add-on printed beside it, or as the old ten-character ISBN. These pure functions give
// the forms a lookup may try after the code as given found nothing.

// The code without hyphens and white space ("978-5-389-01006-5" -> "9785389010065").
QString withoutSeparators(QStringView code);

// True for 13 digits whose last one is the EAN-13 check digit of the first twelve.
bool isValidEan13(QStringView code);
// The EAN-13 check digit of twelve digits; nothing for anything else.
std::optional<QChar> ean13CheckDigit(QStringView twelveDigits);
// The ISBN-10 check character ('0'..'9' or 'X') of nine digits; nothing for anything else.
std::optional<QChar> isbn10CheckChar(QStringView nineDigits);
// Nine digits and a check character ('X' or 'x' for ten) that fits them.
bool isValidIsbn10(QStringView code);

// An EAN-13 followed by its 2- or 5-digit add-on (15 or 18 digits, the first 13 a valid EAN-13):
// the EAN-13 alone. Nothing when the code is not of that shape.
std::optional<QString> withoutAddOn(QStringView digits);

// A valid ISBN-10 -> its "978" EAN-13; a valid 978 EAN-13 -> its ISBN-10 (upper-case X). A 979 EAN-13
// has no ten-character form; invalid check digits give nothing.
std::optional<QString> isbn10ToEan13(QStringView isbn10);
std::optional<QString> ean13ToIsbn10(QStringView ean13);
std::optional<QString> isbnCounterpart(QStringView code);

enum class BarcodeForm {
    Exact, // the code as given (trimmed)
    WithoutSeparators, // hyphens and spaces taken out
    WithoutAddOn, // the EAN-13 without its 2- or 5-digit add-on
    IsbnCounterpart, // ISBN-10 for an EAN-13 of 978, or the other way round
};

struct BarcodeCandidate {
    BarcodeForm form;
    QString code;
    bool operator==(const BarcodeCandidate &) const = default;
};

// The forms to try, in order, once the code as given found nothing: each only when it differs from
// every earlier one. The counterpart is taken of the code after the earlier steps.
QList<BarcodeCandidate> barcodeCandidates(QStringView code);

// What an unknown code should be kept as: an EAN-13 scanned with its add-on loses the add-on (the
// add-on is a price or an issue number, not the product); a valid EAN-13 or ISBN-10 written with
// hyphens or spaces loses them; anything else stays as given, trimmed.
QString barcodeForNewProduct(QStringView code);

// "exact", "without-separators", "without-add-on", "isbn-counterpart": for log lines.
QString barcodeFormName(BarcodeForm form);
