#include "core/storage/turnover_variants.h"

#include "core/storage/turnover_query.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace {

// A stored text as it is, a leading U+FEFF included.
QString storedText(QByteArrayView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// Ids the engine hands out are dense; a table by id is used up to this size, beyond it the kept
// catalogue is not patched and is read whole instead.
constexpr qint64 kMostIndexedId = qint64(1) << 26;

} // namespace

const QList<TurnoverVariants::Variant> &TurnoverVariants::read(Database &db, bool keep)
{
    const std::optional<DataState> state = db.dataState();
    if (state && m_state && *m_state == *state)
        return m_variants;
    const std::optional<DataState> was = std::exchange(m_state, std::nullopt);
    const bool catalogue = state && catalogueHolds(*state);
    if (!catalogue || !(patchTotals(db, was, *state) || readTotals(db)))
        readCatalogue(db);
    if (keep && state) {
        m_state = state;
        m_catalogueState = state;
    } else {
        // The totals read inside the caller's transaction may yet be taken back.
        m_state.reset();
    }
    return m_variants;
}

bool TurnoverVariants::catalogueHolds(const DataState &state) const
{
    // A catalogue read inside a transaction is never kept, so one that is kept holds committed
    // rows; a catalogue write since, even one rolled back later, moves the count for good.
    return m_catalogueState && state.catalogueChanges && m_catalogueState->catalogueChanges
        && *state.catalogueChanges == *m_catalogueState->catalogueChanges
        && state.otherCommits == m_catalogueState->otherCommits;
}

// Read in place: a million variants would otherwise cost a QVariant per value.
void TurnoverVariants::readCatalogue(Database &db)
{
    clearCatalogue();
    const SqlStatement statement = turnoverVariantsStatement();
    db.selectEachRaw(statement.sql, statement.params, [this](const RawRow &row) {
        m_variants.append({ row.integer(0), row.integer(1), storedText(row.utf8(2)), storedText(row.utf8(3)),
            storedText(row.utf8(4)), storedText(row.utf8(5)), storedText(row.utf8(8)), row.integer(6) != 0,
            row.isNull(7) ? 0.0 : row.real(7) });
    });
    qint64 most = 0;
    for (const Variant &v : std::as_const(m_variants)) {
        if (v.id < 0 || v.id >= kMostIndexedId)
            return; // no table: the next turnover after a write reads the whole catalogue again
        most = std::max(most, v.id);
    }
    m_indexOf.assign(size_t(most + 1), -1);
    for (qsizetype i = 0; i < m_variants.size(); ++i)
        m_indexOf[size_t(m_variants.at(i).id)] = i;
}

bool TurnoverVariants::readTotals(Database &db)
{
    if (m_indexOf.empty() && !m_variants.isEmpty())
        return false;
    for (Variant &v : m_variants)
        v.total = 0;
    bool complete = true;
    db.selectEachRaw(turnoverTotalsStatement().sql, {}, [&](const RawRow &row) {
        const qint64 id = row.integer(0);
        const qsizetype at = id >= 0 && id < qint64(m_indexOf.size()) ? m_indexOf[size_t(id)] : -1;
        if (at < 0)
            complete = false; // a total of a variant the catalogue lacks: it has changed after all
        else
            m_variants[at].total = row.real(1);
    });
    return complete;
}

bool TurnoverVariants::patchTotals(Database &db, const std::optional<DataState> &was, const DataState &state)
{
    // Beyond this many it is cheaper to read every total.
    constexpr size_t kMostPatched = 4096;
    if (!was || !was->stockMoves || was->otherCommits != state.otherCommits)
        return false;
    std::optional<std::vector<qint64>> moved = db.stockMovedSince(*was->stockMoves);
    if (!moved || moved->size() > kMostPatched)
        return false;
    std::sort(moved->begin(), moved->end());
    moved->erase(std::unique(moved->begin(), moved->end()), moved->end());
    for (const qint64 id : *moved) {
        const qsizetype at = id >= 0 && id < qint64(m_indexOf.size()) ? m_indexOf[size_t(id)] : -1;
        if (at < 0)
            return false;
        const QList<Row> rows
            = db.select(turnoverTotalsStatement().sql + QStringLiteral(" WHERE variant_id = ?"), { id });
        m_variants[at].total = rows.isEmpty() ? 0.0 : rows.first().at(1).toDouble();
    }
    return true;
}

const TurnoverMoves &TurnoverVariants::moves(Database &db, const QString &from, const QString &to, bool keep)
{
    const qint64 last = db.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM stock_movements"))
                            .first()
                            .at(0)
                            .toLongLong();
    const std::optional<DataState> state = db.dataState();
    const auto sum = [&](TurnoverMoves &sums, qint64 afterId) {
        const SqlStatement s = turnoverMovementsBetweenStatement(from, to, afterId, last);
        // Every movement of the period goes through here: read in place, without a QVariant per value.
        db.selectEachRaw(s.sql, s.params, [&sums](const RawRow &row) {
            sums.add(row.integer(0), row.real(1), int(row.integer(2)), row.integer(3) != 0);
        });
    };
    if (!keep || !state) {
        m_freshMoves.clear();
        sum(m_freshMoves, 0);
        return m_freshMoves;
    }
    // Not kept while being summed: a read that fails half-way leaves nothing to add to.
    const std::optional<DataState> kept = std::exchange(m_moves.state, std::nullopt);
    const bool holds = kept && kept->otherCommits == state->otherCommits && m_moves.from == from
        && m_moves.to == to && last >= m_moves.lastId;
    if (!holds)
        m_moves.sums.clear();
    if (!holds || last > m_moves.lastId)
        sum(m_moves.sums, holds ? m_moves.lastId : 0);
    m_moves.from = from;
    m_moves.to = to;
    m_moves.lastId = last;
    m_moves.state = state;
    return m_moves.sums;
}

const QList<TurnoverRow> *TurnoverVariants::keptResult(
    Database &db, const QString &from, const QString &to) const
{
    const std::optional<DataState> state = db.dataState();
    const std::optional<DataState> &was = m_result.state;
    // Counts of rows written through the handle never move back, so equal counts mean no such write.
    const bool same = state && was && m_moves.state && m_result.from == from && m_result.to == to
        && m_moves.from == from && m_moves.to == to && m_moves.lastId == m_result.lastId
        && state->otherCommits == was->otherCommits && state->catalogueChanges && was->catalogueChanges
        && *state->catalogueChanges == *was->catalogueChanges && state->stockMoves && was->stockMoves
        && *state->stockMoves == *was->stockMoves;
    return same ? &m_result.rows : nullptr;
}

void TurnoverVariants::keepResult(const QString &from, const QString &to, const QList<TurnoverRow> &rows)
{
    // Only what moves() summed and kept: its state names the snapshot the rows were read at.
    if (!m_moves.state || m_moves.from != from || m_moves.to != to || !m_state) {
        m_result = {};
        return;
    }
    m_result = { from, to, m_moves.lastId, m_moves.state, rows, {} };
    if (m_indexOf.empty())
        return;
    m_result.rowOf.assign(m_indexOf.size(), -1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qint64 id = rows.at(i).variant_id;
        if (id < 0 || id >= qint64(m_indexOf.size())) {
            m_result.rowOf.clear();
            return;
        }
        m_result.rowOf[size_t(id)] = i;
    }
}

const QList<TurnoverRow> *TurnoverVariants::patchedResult(
    Database &db, const QString &from, const QString &to)
{
    const std::optional<DataState> state = db.dataState();
    const std::optional<DataState> &was = m_result.state;
    const bool catalogue = state && was && m_moves.state && !m_result.rowOf.empty() && m_result.from == from
        && m_result.to == to && m_moves.from == from && m_moves.to == to && m_moves.lastId >= m_result.lastId
        && state->otherCommits == was->otherCommits && state->catalogueChanges && was->catalogueChanges
        && *state->catalogueChanges == *was->catalogueChanges && was->stockMoves;
    if (!catalogue)
        return nullptr;
    // Every movement writes its variant's total, so these name every row a write since can have changed.
    std::optional<std::vector<qint64>> moved = db.stockMovedSince(*was->stockMoves);
    constexpr size_t kMostPatched = 4096;
    if (!moved || moved->size() > kMostPatched)
        return nullptr;
    std::sort(moved->begin(), moved->end());
    moved->erase(std::unique(moved->begin(), moved->end()), moved->end());
    // Every row made before any is changed, so that a variant that leaves the list or joins it leaves
    // the kept rows as they were.
    std::vector<std::pair<qsizetype, TurnoverRow>> patches;
    for (const qint64 id : *moved) {
        const bool known = id >= 0 && id < qint64(m_result.rowOf.size()) && id < qint64(m_indexOf.size());
        const qsizetype row = known ? m_result.rowOf[size_t(id)] : -1;
        const qsizetype at = known ? m_indexOf[size_t(id)] : -1;
        if (row < 0 || at < 0)
            return nullptr;
        TurnoverRow r = m_result.rows.at(row);
        if (!TurnoverBuilder::figures(r, m_moves.sums.find(id), m_variants.at(at).total))
            return nullptr;
        patches.emplace_back(row, std::move(r));
    }
    for (auto &patch : patches)
        m_result.rows[patch.first] = std::move(patch.second);
    m_result.lastId = m_moves.lastId;
    m_result.state = m_moves.state;
    return &m_result.rows;
}

void TurnoverVariants::clear()
{
    m_moves = {};
    m_result = {};
    m_freshMoves.clear();
    clearCatalogue();
}

void TurnoverVariants::clearCatalogue()
{
    m_state.reset();
    m_catalogueState.reset();
    m_variants.clear();
    m_indexOf.clear();
}
