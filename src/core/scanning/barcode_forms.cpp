/*
 * Rewrites a book's code into the other forms it may be stored under, and checks the digits that
 * prove a form valid. barcodeCandidates and barcodeForNewProduct are the entry points for a lookup
 * and for storing; both strip separators first, then try to cut off an add-on. The conversions
 * between ISBN-10 and EAN-13 validate their input and then compute a new check character, since
 * the two standards weigh digits differently. Failure is an empty optional, not an exception.
 */
#include "core/scanning/barcode_forms.h"

namespace {

// Empty text gives false. Only '0' to '9' pass, which is what digit() relies on.
bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

int digit(QChar c)
{
    return c.unicode() - u'0';
}

} // namespace

QString withoutSeparators(QStringView code)
{
    QString out;
    out.reserve(code.size());
    for (QChar c : code)
        if (c != u'-' && !c.isSpace())
            out.append(c);
    return out;
}

std::optional<QChar> ean13CheckDigit(QStringView twelveDigits)
{
    if (twelveDigits.size() != 12 || !allDigits(twelveDigits))
        return std::nullopt;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digit(twelveDigits[i]) * (i % 2 == 0 ? 1 : 3);
    // For 978030640615 the weighted sum is 93, so the digit is 10 - 3 = 7. The outer remainder
    // turns 10 into 0 when the sum ends in 0.
    return QChar(u'0' + (10 - sum % 10) % 10);
}

bool isValidEan13(QStringView code)
{
    if (code.size() != 13 || !allDigits(code))
        return false;
    return ean13CheckDigit(code.first(12)) == code[12];
}

std::optional<QChar> isbn10CheckChar(QStringView nineDigits)
{
    if (nineDigits.size() != 9 || !allDigits(nineDigits))
        return std::nullopt;
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digit(nineDigits[i]) * (10 - i);
    // For 030640615 the sum is 130, which leaves 9 modulo 11, so the check is 2. The outer
    // remainder turns 11 into 0; a check of 10 takes two digits and is therefore written X.
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? QChar(u'X') : QChar(u'0' + check);
}

bool isValidIsbn10(QStringView code)
{
    if (code.size() != 10)
        return false;
    const std::optional<QChar> check = isbn10CheckChar(code.first(9));
    return check && *check == code[9].toUpper();
}

std::optional<QString> withoutAddOn(QStringView digits)
{
    if ((digits.size() != 15 && digits.size() != 18) || !allDigits(digits))
        return std::nullopt;
    // The length alone would also fit unrelated long numbers; the check digit of the first 13
    // tells them apart.
    const QStringView main = digits.first(13);
    if (!isValidEan13(main))
        return std::nullopt;
    return main.toString();
}

std::optional<QString> isbn10ToEan13(QStringView isbn10)
{
    if (!isValidIsbn10(isbn10))
        return std::nullopt;
    const QString twelve = QStringLiteral("978") + isbn10.first(9).toString();
    // The optional can be read unchecked: twelve is the prefix plus nine characters already proved
    // to be digits.
    return twelve + *ean13CheckDigit(twelve);
}

std::optional<QString> ean13ToIsbn10(QStringView ean13)
{
    // 979 books were numbered after the ten-character ISBN was retired: they have no such form.
    if (!isValidEan13(ean13) || !ean13.startsWith(u"978"))
        return std::nullopt;
    // Skips the 978 prefix and leaves out the EAN-13 check digit, which does not carry over.
    const QString nine = ean13.sliced(3, 9).toString();
    return nine + *isbn10CheckChar(nine);
}

std::optional<QString> isbnCounterpart(QStringView code)
{
    if (code.size() == 10)
        return isbn10ToEan13(code);
    if (code.size() == 13)
        return ean13ToIsbn10(code);
    return std::nullopt;
}

QList<BarcodeCandidate> barcodeCandidates(QStringView code)
{
    const QString exact = code.trimmed().toString();
    QList<BarcodeCandidate> out;
    if (exact.isEmpty())
        return out;
    // The trimmed original is never listed, because the caller has already looked it up.
    auto add = [&](BarcodeForm form, const QString &candidate) {
        if (candidate.isEmpty() || candidate == exact)
            return;
        for (const BarcodeCandidate &earlier : out)
            if (earlier.code == candidate)
                return;
        out.append({ form, candidate });
    };
    // Each step works on the result of the one before. 978-0-306-40615-7 gives 9780306406157 and
    // then 0306406152; with an add-on still attached, the counterpart step would see 15 or 18
    // digits and find nothing.
    QString current = withoutSeparators(exact);
    add(BarcodeForm::WithoutSeparators, current);
    if (const std::optional<QString> main = withoutAddOn(current)) {
        add(BarcodeForm::WithoutAddOn, *main);
        current = *main;
    }
    if (const std::optional<QString> other = isbnCounterpart(current))
        add(BarcodeForm::IsbnCounterpart, *other);
    return out;
}

QString barcodeForNewProduct(QStringView code)
{
    QString trimmed = code.trimmed().toString();
    QString bare = withoutSeparators(trimmed);
    // Tested before the separators matter, so an add-on is dropped whether or not the code was
    // written with hyphens.
    if (const std::optional<QString> main = withoutAddOn(bare))
        return *main;
    // A book number typed with hyphens is kept as the digits a scanner sends for it, so that the next
    // scan finds it at the first, exact try; the lookup still finds it from the hyphenated form.
    if (bare != trimmed && (isValidEan13(bare) || isValidIsbn10(bare)))
        return bare;
    return trimmed;
}

QString barcodeFormName(BarcodeForm form)
{
    switch (form) {
    case BarcodeForm::Exact:
        return QStringLiteral("exact");
    case BarcodeForm::WithoutSeparators:
        return QStringLiteral("without-separators");
    case BarcodeForm::WithoutAddOn:
        return QStringLiteral("without-add-on");
    case BarcodeForm::IsbnCounterpart:
        return QStringLiteral("isbn-counterpart");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}
