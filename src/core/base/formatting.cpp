#include "core/base/formatting.h"

#include "core/base/clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr QChar noBreakSpace(0x00A0);
constexpr QChar roubleSign(0x20BD);
constexpr qint64 msPerDay = 86'400'000;

// "1234567" -> "1 234 567"; four-digit numbers are grouped too.
QString groupThousands(const QString &digits)
{
    if (digits.size() < 4)
        return digits;
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(QStringView(digits).left(lead));
    for (qsizetype i = lead; i < digits.size(); i += 3) {
        out.append(noBreakSpace);
        out.append(QStringView(digits).mid(i, 3));
    }
    return out;
}

// Adds one to a string of decimal digits (a rounding carry into the integer part).
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// A finite quantity as formatQty shows it: the shortest decimal text that reads back as this double
// (what the user typed, 1.0005, not the binary 1.000499999…), cut to three fraction digits with
// halves going away from zero, as the Russian number format rounds. The magnitude only.
struct ShownQty {
    std::string intDigits;
    int thousandths = 0;
};

ShownQty shownQty(double qty)
{
    // Scientific, because the fixed form of a large double spells out its exact binary value
    // instead of the shortest digits followed by zeros.
    char buffer[64];
    const auto r
        = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(qty), std::chars_format::scientific);
    const std::string text(buffer, r.ptr); // "d.ddde±xx"
    const std::size_t e = text.find('e');
    std::string significant = text.substr(0, e);
    significant.erase(std::remove(significant.begin(), significant.end(), '.'), significant.end());
    // Digits before the decimal point: one, moved by the exponent.
    const long long before = 1 + std::stoll(text.substr(e + 1));
    ShownQty shown;
    std::string fraction;
    if (before <= 0) {
        shown.intDigits = "0";
        fraction = std::string(std::size_t(-before), '0') + significant;
    } else if (std::size_t(before) >= significant.size()) {
        shown.intDigits = significant + std::string(std::size_t(before) - significant.size(), '0');
    } else {
        shown.intDigits = significant.substr(0, std::size_t(before));
        fraction = significant.substr(std::size_t(before));
    }
    const bool roundUp = fraction.size() > 3 && fraction[3] >= '5';
    fraction.resize(3, '0');
    shown.thousandths = std::stoi(fraction);
    if (roundUp && ++shown.thousandths == 1000) {
        incrementDigits(shown.intDigits);
        shown.thousandths = 0;
    }
    return shown;
}

QString pad2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number a user typed or a file supplied: white space of any kind dropped, the first comma read as
// the decimal point, then exactly [sign] digits [. digits] [e [sign] digits] with digits on at least one
// side of the point. Anything else is no number. An empty text is 0, so a cleared field reads as zero.
std::optional<double> readNumber(QStringView text)
{
    QString s;
    s.reserve(text.size());
    bool commaSeen = false;
    for (QChar c : text) {
        // The byte order mark is not white space to QChar, but files and pasted text carry it invisibly.
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        if (c == u',' && !commaSeen) {
            commaSeen = true;
            c = u'.';
        }
        s.append(c);
    }
    if (s.isEmpty())
        return 0.0;

    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (s[i] == u'+' || s[i] == u'-') {
        negative = s[i] == u'-';
        ++i;
    }
    const qsizetype intStart = i;
    while (i < n && isAsciiDigit(s[i]))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < n && s[i] == u'.') {
        fracStart = ++i;
        while (i < n && isAsciiDigit(s[i]))
            ++i;
        fracEnd = i;
    }
    if (intEnd == intStart && fracEnd == fracStart)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            ++i;
        }
        const qsizetype expStart = i;
        while (i < n && isAsciiDigit(s[i])) {
            // Clamped: anything this large is out of range either way, and the sum must not overflow.
            if (exponent < 1'000'000)
                exponent = exponent * 10 + (s[i].unicode() - u'0');
            ++i;
        }
        if (i == expStart)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    // Everything left is ASCII now; from_chars is locale-independent and rounds correctly, but does not
    // take a leading plus.
    const std::string ascii = QStringView(s).mid(intStart).toLatin1().toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large (no number) or too small (zero): the decimal magnitude decides which.
        qint64 magnitude = 0;
        qsizetype firstNonZero = intStart;
        while (firstNonZero < intEnd && s[firstNonZero] == u'0')
            ++firstNonZero;
        if (firstNonZero < intEnd) {
            magnitude = intEnd - firstNonZero;
        } else {
            qsizetype k = fracStart;
            while (k < fracEnd && s[k] == u'0')
                ++k;
            magnitude = -(k - fracStart);
        }
        if (magnitude + exponent > 0)
            return std::nullopt;
        value = 0.0;
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

QString formatMoney(qint64 kopecks)
{
    // Unsigned so that the most negative amount has a magnitude too.
    const quint64 magnitude = kopecks < 0 ? 0 - quint64(kopecks) : quint64(kopecks);
    QString out;
    if (kopecks < 0)
        out.append(u'-');
    out.append(groupThousands(QString::number(magnitude / 100)));
    out.append(u',');
    out.append(pad2(int(magnitude % 100)));
    out.append(noBreakSpace);
    out.append(roubleSign);
    return out;
}

QString formatQty(double qty)
{
    if (std::isnan(qty))
        return QStringLiteral("не число");
    if (std::isinf(qty))
        return qty < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");

    const ShownQty shown = shownQty(qty);
    QString out;
    // A value that rounds to zero shows no sign: "-0" would only puzzle.
    if (qty < 0 && (shown.thousandths != 0 || shown.intDigits != "0"))
        out.append(u'-');
    out.append(
        groupThousands(QString::fromLatin1(shown.intDigits.data(), qsizetype(shown.intDigits.size()))));
    if (shown.thousandths != 0) {
        QString fractionDigits = QStringLiteral("%1").arg(shown.thousandths, 3, 10, QLatin1Char('0'));
        while (fractionDigits.endsWith(u'0'))
            fractionDigits.chop(1);
        out.append(u',');
        out.append(fractionDigits);
    }
    return out;
}

std::optional<qint64> qtyThousandths(double qty)
{
    // Up to 10^15 units the thousandths fit in 64 bits with room to spare for the callers' products.
    if (!std::isfinite(qty) || std::fabs(qty) >= 1e15)
        return std::nullopt;
    // Reports value every variant this way, so the common case skips the decimal text: below 2^40
    // thousandths the binary product is within 3e-4 of the shown digits' own, and unless it lies near
    // a half the nearest whole number is the same for both.
    const double scaled = std::fabs(qty) * 1000;
    if (scaled < 1099511627776.0) {
        const double down = std::floor(scaled);
        const double fraction = scaled - down;
        if (std::fabs(fraction - 0.5) > 1e-3) {
            const qint64 magnitude = qint64(down) + (fraction > 0.5 ? 1 : 0);
            return qty < 0 ? -magnitude : magnitude;
        }
    }
    const ShownQty shown = shownQty(qty);
    const qint64 magnitude = std::stoll(shown.intDigits) * 1000 + shown.thousandths;
    return qty < 0 ? -magnitude : magnitude;
}

std::optional<qint64> parseMoney(QStringView text)
{
    const std::optional<double> value = readNumber(text);
    if (!value)
        return std::nullopt;
    const double hundredfold = *value * 100.0;
    // Beyond this range no kopeck amount exists; refusing is safer than a wrapped-around price.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!(hundredfold >= -limit && hundredfold < limit))
        return std::nullopt;
    // Halves go toward +∞, so -0.005 ₽ reads as 0 kopecks and 0.005 ₽ as 1.
    double rounded = std::floor(hundredfold);
    if (hundredfold - rounded >= 0.5)
        rounded += 1.0;
    if (rounded >= limit)
        return std::nullopt;
    return qint64(rounded);
}

std::optional<double> parseQty(QStringView text)
{
    return readNumber(text);
}

QString moneyInputText(std::optional<qint64> kopecks)
{
    if (!kopecks || *kopecks == 0)
        return QString();
    const qint64 k = *kopecks;
    const quint64 magnitude = k < 0 ? 0 - quint64(k) : quint64(k);
    QString out;
    if (k < 0)
        out.append(u'-');
    out.append(QString::number(magnitude / 100));
    if (magnitude % 100 != 0) {
        out.append(u',');
        out.append(pad2(int(magnitude % 100)));
    }
    return out;
}

QString productLabel(const QString &title, const QString &variantName, qint64 variantCount)
{
    if (variantCount > 1)
        return title + QStringLiteral(" · ") + variantName;
    return title;
}

QString isoDate(QDate date)
{
    if (!date.isValid())
        return QString();
    return QString::number(date.year()) + u'-' + pad2(date.month()) + u'-' + pad2(date.day());
}

QString isoDate(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    return isoDate(moment.toLocalTime().date());
}

QString today()
{
    return isoDate(Clock::now());
}

QString daysAgo(qint64 days)
{
    return isoDate(QDateTime::fromMSecsSinceEpoch(Clock::currentMSecsSinceEpoch() - days * msPerDay));
}

QString formatStoredMoment(const QString &local)
{
    const QDateTime moment = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : local;
}

QString formatReceiptNo(qint64 till, qint64 number)
{
    const QString digits = QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
    return till == 1 ? digits : QString::number(till) + u'-' + digits;
}

std::optional<ReceiptNo> parseReceiptNo(QStringView text, qint64 defaultTill)
{
    QString plain;
    for (const QChar c : text)
        if (!c.isSpace() && c != u'№')
            plain.append(c);
    const qsizetype dash = plain.indexOf(u'-');
    const auto whole = [](QStringView part) -> std::optional<qint64> {
        if (part.isEmpty() || part.size() > 15
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        const qint64 value = part.toLongLong();
        return value > 0 ? std::optional(value) : std::nullopt;
    };
    const auto number = whole(dash < 0 ? QStringView(plain) : QStringView(plain).mid(dash + 1));
    const auto till = dash < 0 ? std::optional(defaultTill) : whole(QStringView(plain).left(dash));
    if (!number || !till)
        return std::nullopt;
    return ReceiptNo { *till, *number };
}
