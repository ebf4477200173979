#include "core/storage/search_text.h"

#include <QLocale>

std::optional<QString> emptyToNull(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

namespace {

constexpr char16_t kYo = u'ё';
constexpr char16_t kIe = u'е';

// Latin up to the IPA block (but not the dotted capital I, whose lower case grows a combining
// dot) and the basic Cyrillic block: no character here changes under NFC, none combines with
// its neighbour, and Russian lower-casing is the plain one-to-one Unicode mapping.
bool isSimple(char16_t c)
{
    return (c < 0x250 && c != 0x130) || (c >= 0x400 && c <= 0x4FF);
}

QString normalizeSlow(const QString &text)
{
    static const QLocale russian(QLocale::Russian);
    QString lowered = russian.toLower(text.normalized(QString::NormalizationForm_C));
    lowered.replace(QChar(kYo), QChar(kIe));
    return lowered;
}

bool isNormalizedAlready(const char16_t *source, qsizetype size, qsizetype *simplePrefix)
{
    qsizetype i = 0;
    while (i < size && isSimple(source[i]) && QChar::toLower(source[i]) == source[i] && source[i] != kYo)
        ++i;
    *simplePrefix = i;
    return i == size;
}

// Lowers source[from, size) into out[from, size); false, with out partly written, when a character
// needs the locale-aware path.
bool lowerSimple(const char16_t *source, char16_t *out, qsizetype from, qsizetype size)
{
    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = source[i];
        if (!isSimple(c))
            return false;
        char16_t lower;
        if (c < 0x80)
            lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        else if (c >= 0x410 && c <= 0x42F)
            lower = char16_t(c + 0x20);
        else if (c >= 0x400 && c <= 0x40F)
            lower = char16_t(c + 0x50);
        else
            lower = QChar::toLower(c);
        out[i] = lower == kYo ? kIe : lower;
    }
    return true;
}

} // namespace

QString normalizeSearch(const QString &text)
{
    // Every search over the stock list normalises four values per variant, and the locale-aware
    // path goes through ICU per call; shop data is almost always Russian and Latin text, which a
    // table-free single pass handles with the same result.
    const qsizetype size = text.size();
    const char16_t *source = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype i = 0;
    if (isNormalizedAlready(source, size, &i))
        return text;

    QString result(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    std::copy(source, source + i, out);
    if (!lowerSimple(source, out, i, size))
        return normalizeSlow(text);
    return result;
}

void appendNormalizedSearch(QString &out, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t *source = text.utf16();
    const qsizetype start = out.size();
    out.append(text);
    qsizetype i = 0;
    if (isNormalizedAlready(source, size, &i))
        return;
    // out may have moved: read from the copy just appended, write in place.
    char16_t *written = reinterpret_cast<char16_t *>(out.data()) + start;
    if (!lowerSimple(written, written, i, size)) {
        out.truncate(start);
        out += normalizeSlow(text.toString());
    }
}
