/*
 * Holds what every backend shares: the kept reads, made on first request, and fallbacks for
 * reading rows one at a time. Each accessor returns the same object until dropKept() or the
 * handle's end. The fallbacks form a chain, selectEachRaw() to selectEach() to select(), so a
 * backend that supplies select() alone can serve all three, and overriding selectEach() improves
 * the raw read too.
 */
#include "core/storage/database.h"

#include "core/storage/sold_kept.h"
#include "core/storage/stock_list_cache.h"
#include "core/storage/stock_value_kept.h"
#include "core/storage/turnover_variants.h"

Database::Database() = default;

// The header only forward-declares the four kept types; their unique_ptr members can be destroyed
// only here, where the includes complete them.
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

KeptStockValue &Database::keptStockValue()
{
    if (!m_keptStockValue)
        m_keptStockValue = std::make_unique<KeptStockValue>();
    return *m_keptStockValue;
}

KeptSold &Database::keptSold()
{
    if (!m_keptSold)
        m_keptSold = std::make_unique<KeptSold>();
    return *m_keptSold;
}

// Destroys the kept objects, so a reference taken from an accessor earlier dangles; ask the
// accessor again.
void Database::dropKept()
{
    m_stockListCache.reset();
    m_turnoverVariants.reset();
    m_keptStockValue.reset();
    m_keptSold.reset();
}

void Database::selectEach(
    const QString &sql, const Params &params, const std::function<void(const Row &)> &each)
{
    for (const Row &row : select(sql, params))
        each(row);
}

namespace {

// A Row seen as a RawRow; the text of the column last asked for is kept as UTF-8 until the next.
class RowAsRaw final : public RawRow {
public:
    explicit RowAsRaw(const Row &row)
        : m_row(row)
    { }
    bool isNull(int column) const override { return m_row.at(column).isNull(); }
    qint64 integer(int column) const override { return m_row.at(column).toLongLong(); }
    double real(int column) const override { return m_row.at(column).toDouble(); }
    QByteArrayView utf8(int column) const override
    {
        m_utf8 = m_row.at(column).toString().toUtf8();
        return m_utf8;
    }

private:
    const Row &m_row;
    mutable QByteArray m_utf8;
};

} // namespace

void Database::selectEachRaw(
    const QString &sql, const Params &params, const std::function<void(const RawRow &)> &each)
{
    selectEach(sql, params, [&each](const Row &row) { each(RowAsRaw(row)); });
}
