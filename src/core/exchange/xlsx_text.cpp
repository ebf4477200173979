/*
 * Decodes and protects the "_xHHHH_" escapes of XLSX strings, and shortens text without splitting
 * a surrogate pair. Escaping and decoding both ask escapeAt what counts as an escape, so they must
 * keep sharing it for texts to survive a round trip.
 */
#include "core/exchange/xlsx_text.h"

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The character an "_xHHHH_" at pos stands for, or -1 when none begins there.
int escapeAt(const QString &text, qsizetype pos)
{
    constexpr qsizetype kLength = 7;
    // The length test comes first, keeping the at() calls in range. The x must be lower case; the
    // digits may be either.
    if (pos + kLength > text.size() || text.at(pos) != u'_' || text.at(pos + 1) != u'x'
        || text.at(pos + kLength - 1) != u'_')
        return -1;
    int code = 0;
    for (qsizetype i = pos + 2; i < pos + 6; ++i) {
        const int digit = hexValue(text.at(i));
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

} // namespace

QString escapeXlsxText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 14);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the underscore that begins an escape is replaced: "_x0041_" becomes
        // "_x005F_x0041_", which decodes back to "_x0041_" and not to "A".
        if (escapeAt(text, i) >= 0)
            out += QLatin1String("_x005F_");
        else
            out += text.at(i);
    }
    return out;
}

QString decodeXlsxText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const int code = escapeAt(text, i);
        if (code >= 0) {
            out += QChar(char16_t(code));
            // Steps past the whole escape, so a decoded underscore is never taken as the start of
            // another.
            i += 7;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

QString cutText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // The pair's low half lies beyond the limit, so the result is one unit shorter.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}
