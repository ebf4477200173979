#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_snapshot.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

// The last unfiltered stock list of one handle, with the rows' normalised search texts, so that a
// keystroke in a search field costs one pass over memory instead of reading the whole catalogue
// again. Filtered lists are cut from it with the rules of the statement they stand for, so they
// are the statement's rows in the statement's order.
//
// It is used only while the handle's DataState is the one it was read at. A write through the
// repository states what it touched (a Change) and the rows of those products are read again,
// so a sale costs a few lookups (a change of quantities alone is read at the next read of the list,
// so that the posting itself does not wait for it); any other write, a commit by another connection or a
// write inside a caller's open transaction (which may yet be rolled back) makes the next read load the whole
// list afresh. Not thread-safe: it belongs to the storage thread, as its handle does.
class StockListCache {
public:
    // Told the first rows of the unfiltered list, in its order, before the whole list is read.
    using FirstRows = std::function<void(StockSelection)>;
    static constexpr int kFirstRows = 30;

    // None when the handle cannot tell changes apart or a transaction is open: the caller then
    // runs the statement itself. The rows are indices into the kept snapshot, which later writes
    // never change; when the whole list has to be read first and no filter narrows it, firstRows
    // (if any) hears the list's first rows as soon as they are read.
    std::optional<StockSelection> select(
        Database &db, const StockFilter &filter, const FirstRows &firstRows = {});
    std::optional<QList<StockRow>> list(Database &db, const StockFilter &filter);
    // The first `limit` rows of list() with this search, found without passing the rest.
    std::optional<QList<StockRow>> suggest(Database &db, const QString &search, int limit);
    // Only from a list already kept and still valid; never loads one.
    std::optional<qint64> countLow(Database &db);

    void clear();
    bool isLoaded() const { return m_state.has_value(); }
    // Lists of at least this many rows are made from what the engine gave, and searched whole, in
    // stretches on pool threads (kParallelRows unless a test asks for its small lists to be; then
    // they are also read in parts of a few rows).
    void setParallelFrom(qsizetype rows) { m_parallelFrom = std::max<qsizetype>(1, rows); }

    // One write of the repository: made before its first statement, told what it touched, and
    // committed after its last. Without commit (a failed write) the cache is left to the next
    // read, which finds the handle changed.
    class Change {
    public:
        explicit Change(Database &db);
        void touchVariant(qint64 variantId) { m_variants.insert(variantId); }
        // Only the variant's quantity changed (a sale, a write-off): one light read patches it, at
        // the next read of the list.
        void moveStock(qint64 variantId) { m_moved.insert(variantId); }
        void touchProduct(qint64 productId) { m_products.insert(productId); }
        void removeCategory(qint64 categoryId) { m_categories.insert(categoryId); }
        void commit();

        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;

    private:
        Database &m_db;
        StockListCache &m_cache;
        std::optional<DataState> m_before;
        bool m_wasValid = false;
        QSet<qint64> m_variants;
        QSet<qint64> m_moved;
        QSet<qint64> m_products;
        QSet<qint64> m_categories;
    };

private:
    // Loads when needed; false when nothing can be kept now.
    bool ensure(Database &db, const FirstRows &firstRows = {});
    // Reads the quantities that writes since the last read changed; false when that failed and the
    // list has to be read again.
    bool patchPending(Database &db);
    void load(Database &db, const DataState &state);
    // The kept snapshot, copied first (its block list, not its rows) when it has been handed out.
    StockSnapshot &writable();
    void refreshProduct(Database &db, qint64 productId);
    // The quantities of these variants, read again; rows of the given products are left to their refresh.
    void refreshQuantities(Database &db, const QSet<qint64> &variants, const QSet<qint64> &refreshed);
    qsizetype indexOfVariant(qint64 variantId);
    bool passesStatement(qsizetype i, const StockFilter &filter) const;
    // Appends the rows the filter keeps, in list order, until `limit` are there.
    void collect(const StockFilter &filter, qsizetype limit, std::vector<int> &out) const;
    // The same over rows [from, to) with the search already normalised.
    void collectRange(const QString &needle, const StockFilter &filter, qsizetype from, qsizetype to,
        qsizetype limit, std::vector<int> &out) const;
    // Lists at least this long are made and searched in parts, on pool threads.
    static constexpr qsizetype kParallelRows = 50000;
    // What the engine gives is kept in parts of this many rows, so that no array of them is copied
    // as the list grows.
    static constexpr qsizetype kPartRows = 4096;
    static constexpr int kMostParts = 8;
    qsizetype textStart(qsizetype i) const { return i == 0 ? 0 : m_textEnds[size_t(i - 1)]; }
    void setRowText(qsizetype i, const QString &text);

    std::optional<DataState> m_state; // none while nothing is kept
    // Handed out as it is; patched in place only while nobody else holds it.
    std::shared_ptr<StockSnapshot> m_snapshot = std::make_shared<StockSnapshot>();
    std::vector<qint64> m_categoryIds; // row i's category, 0 for none
    // Every row's normalised search text, one after another, each closed by a mark no search text
    // holds, so that a search is one pass of a string matcher over one string; m_textEnds[i] is
    // where row i's text ends (past its mark).
    QString m_text;
    std::vector<qsizetype> m_textEnds;
    QSet<qint64> m_pendingQuantities; // variants whose quantity is to be read again
    QHash<qint64, qsizetype> m_variantIndex; // built when a change first needs it
    bool m_variantIndexValid = false;
    qsizetype m_parallelFrom = kParallelRows;
};
