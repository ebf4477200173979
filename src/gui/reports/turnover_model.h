#pragma once

#include "core/storage/turnover_query.h"

#include <QAbstractTableModel>

// The stock turnover table: a totals line first, then one line per variant that matches the search,
// told apart from its namesakes by its barcode and author. The totals add up the lines shown, so they
// follow the search.
class TurnoverModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Product,
        Barcode,
        Author,
        Start,
        Received,
        Imported,
        Sold,
        Returned,
        WrittenOff,
        End,
        ColumnCount
    };

    explicit TurnoverModel(QObject *parent = nullptr);

    // searchTexts as turnoverSearchTexts gives them for rows.
    void setRows(const QList<TurnoverRow> &rows, const QStringList &searchTexts);
    void setSearch(const QString &text);
    QString search() const { return m_search; }

    const QList<TurnoverRow> &allRows() const { return m_rows; }
    // The variant lines shown, in order (the totals line not counted).
    QList<TurnoverRow> shownRows() const;
    // The totals of the shown lines, as a row with the label left empty.
    TurnoverRow totals() const { return m_totals; }

    static QString headerText(int column);
    static double figure(const TurnoverRow &row, int column);
    static QString cellText(const TurnoverRow &row, int column, bool totals = false);
    static bool isFigure(int column) { return column >= Start && column < ColumnCount; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<TurnoverRow> m_rows;
    QStringList m_searchTexts;
    QString m_search;
    QList<int> m_shown;
    TurnoverRow m_totals;
};
