#include "core/storage/turnover_variants.h"

#include "core/storage/turnover_query.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// A stored text as it is, a leading U+FEFF included.
QString storedText(QByteArrayView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// A UTF-16 unit moved so that units compare in code point order: the surrogates of the characters
// past U+FFFF go above U+E000..U+FFFF.
char16_t inCodePointOrder(char16_t u)
{
    if (u >= 0xE000)
        return char16_t(u - 0x800);
    if (u >= 0xD800)
        return char16_t(u + 0x2000);
    return u;
}

// The order of the engine's own text comparison (the bytes of UTF-8, which is code point order).
int compareTexts(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return inCodePointOrder(x) < inCodePointOrder(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool inResultOrder(const TurnoverVariants::Variant &a, const TurnoverVariants::Variant &b)
{
    if (const int byTitle = compareTexts(a.title, b.title))
        return byTitle < 0;
    if (const int byName = compareTexts(a.name, b.name))
        return byName < 0;
    return a.id < b.id;
}

} // namespace

// Read in the tables' own order and sorted here: the engine sorts a million rows by title in a
// temporary tree that spills to disk and grows faster than the catalogue; here it is one sort in
// memory of what is read anyway.
const QList<TurnoverVariants::Variant> &TurnoverVariants::read(Database &db, bool keep)
{
    const std::optional<DataState> state = db.dataState();
    if (state && m_state && *m_state == *state)
        return m_variants;
    clear();
    const SqlStatement statement = turnoverVariantsStatement();
    db.selectEachRaw(statement.sql, statement.params, [this](const RawRow &row) {
        m_variants.append({ row.integer(0), row.integer(1), storedText(row.utf8(2)), storedText(row.utf8(3)),
            storedText(row.utf8(4)), storedText(row.utf8(5)), storedText(row.utf8(8)), row.integer(6) != 0,
            row.isNull(7) ? 0.0 : row.real(7) });
    });
    std::sort(m_variants.begin(), m_variants.end(), inResultOrder);
    if (keep && state)
        m_state = state;
    return m_variants;
}

void TurnoverVariants::clear()
{
    m_state.reset();
    m_variants.clear();
}
