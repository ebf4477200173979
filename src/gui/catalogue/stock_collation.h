#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_snapshot.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QMutex>

#include <memory>
#include <vector>

// Where the stock list's titles and authors come in Russian collation order. Every distinct text
// gets its place among the texts of the last load that needed new places (texts that collate equal
// share one), worked out from collation keys made once per text and kept; a load whose texts all
// have a place, as every keystroke's part of the whole list does, then sorts by comparing integers.
//
// The stock page's loads ask on the storage thread, so that a whole list's places are ready before
// the rows reach the window; the model asks on the window's thread when the user sorts by the other
// text column. One lock keeps the two apart, and the kept keys are shared.
class StockCollation {
public:
    enum class Text { Title, Author };

    StockCollation();

    // The place of each row's text, in row order.
    std::vector<quint32> places(const QList<StockRow> &rows, Text text);
    std::vector<quint32> places(const StockSelection &rows, Text text);

    // Every row of a snapshot in title order (ties in list order), with each row's place. Kept for
    // the last layout asked about, so that every keystroke over the same list finds it made.
    struct TitleOrder {
        std::vector<int> order; // snapshot indices
        std::vector<quint32> places; // by snapshot index
    };
    std::shared_ptr<const TitleOrder> titleOrder(const StockSnapshotPtr &snapshot);

private:
    template <typename At> std::vector<quint32> placesOf(qsizetype n, const At &at, Text text);
    // Puts the keys of these texts that it does not hold yet in the kept keys.
    void makeKeys(const std::vector<const QString *> &texts);

    QMutex m_mutex;
    QCollator m_collator;
    QHash<QString, QCollatorSortKey> m_keyCache;
    QHash<QString, quint32> m_places[2]; // Title, Author
    quint64 m_orderLayout = 0;
    std::shared_ptr<const TitleOrder> m_titleOrder;
};
