#include "core/storage/turnover_variants.h"

#include "core/storage/turnover_query.h"

const QList<TurnoverVariants::Variant> &TurnoverVariants::read(Database &db, bool keep)
{
    const std::optional<DataState> state = db.dataState();
    if (state && m_state && *m_state == *state)
        return m_variants;
    clear();
    const SqlStatement statement = turnoverVariantsStatement();
    db.selectEach(statement.sql, statement.params, [this](const Row &row) {
        m_variants.append({ row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2).toString(),
            row.at(3).toString(), row.at(4).toString(), row.at(5).toString(), row.at(8).toString(),
            row.at(6).toLongLong() != 0, row.at(7).toDouble() });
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
