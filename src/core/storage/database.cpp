#include "core/storage/database.h"

#include "core/storage/stock_list_cache.h"
#include "core/storage/turnover_variants.h"

Database::Database() = default;

Database::~Database() = default;

StockListCache &Database::stockListCache()
{
    if (!m_stockListCache)
        m_stockListCache = std::make_unique<StockListCache>();
    return *m_stockListCache;
}

TurnoverVariants &Database::turnoverVariants()
{
    if (!m_turnoverVariants)
        m_turnoverVariants = std::make_unique<TurnoverVariants>();
    return *m_turnoverVariants;
}

void Database::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    for (const Row &row : select(sql, params))
        each(row);
}
