#include "core/storage/turnover_variants.h"

#include "core/storage/turnover_query.h"

#include <QStringDecoder>

namespace {

// A stored text as it is, a leading U+FEFF included.
QString storedText(QByteArrayView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

} // namespace

// Read in place: a million variants would otherwise cost a QVariant per value.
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
    if (keep && state)
        m_state = state;
    return m_variants;
}

void TurnoverVariants::clear()
{
    m_state.reset();
    m_variants.clear();
}
