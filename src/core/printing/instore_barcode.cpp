/*
 * Makes EAN-13 codes from serials and picks the next unused one. createInStoreBarcode gathers the
 * taken codes, nextInStoreBarcode reads their serials to choose a new one, and inStoreBarcode
 * spells it out with its check digit.
 */
#include "core/printing/instore_barcode.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/scanning/barcode_forms.h"
#include "core/storage/instore_range.h"

#include <QSet>

namespace {

constexpr qint64 lastSerial = 9'999'999'999;

// The serial of a 13-digit code beginning with 20, or nothing.
std::optional<qint64> serialOf(const QString &code)
{
    // For example, "2000000000428" gives 42: the prefix and the check digit are left out, and the
    // latter is not verified.
    if (code.size() != 13 || !code.startsWith(QLatin1String("20")))
        return std::nullopt;
    for (QChar c : code) {
        // isDigit also accepts digits of other scripts; the second test leaves only 0 to 9.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    return code.mid(2, 10).toLongLong();
}

} // namespace

std::optional<QString> inStoreBarcode(qint64 serial)
{
    if (serial < 1 || serial > lastSerial)
        return std::nullopt;
    const QString twelve = QStringLiteral("20") + QStringLiteral("%1").arg(serial, 10, 10, QLatin1Char('0'));
    const std::optional<QChar> check = ean13CheckDigit(twelve);
    if (!check)
        return std::nullopt;
    return twelve + *check;
}

std::optional<QString> nextInStoreBarcode(const QStringList &taken)
{
    qint64 highest = 0;
    QSet<QString> takenSet;
    for (const QString &code : taken) {
        const QString trimmed = code.trimmed();
        takenSet.insert(trimmed);
        if (std::optional<qint64> serial = serialOf(trimmed))
            highest = std::max(highest, *serial);
    }
    if (highest < lastSerial)
        return inStoreBarcode(highest + 1);
    // Someone used the last serial (an imported code, most likely): look for a gap from the start.
    for (qint64 serial = 1; serial <= lastSerial; ++serial) {
        QString code = *inStoreBarcode(serial);
        if (!takenSet.contains(code))
            return code;
        // n taken codes cannot cover the serials 1 to n + 1, so a gap turns up by then.
        if (serial > qint64(takenSet.size()))
            break;
    }
    return std::nullopt;
}

QString createInStoreBarcode(Database &db, const QStringList &pending)
{
    // Nothing is reserved here: until a code is saved or passed in pending, the next call can
    // return it again.
    QStringList taken = inStoreRangeBarcodes(db);
    taken.append(pending);
    std::optional<QString> code = nextInStoreBarcode(taken);
    if (!code)
        throw AppError(texts::labels::rangeFull());
    return *code;
}
