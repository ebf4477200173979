#pragma once

#include <QAbstractTableModel>
#include <QSet>

// A small report table (sales per day, best sellers, write-offs): every cell is formatted when the
// rows are set, and each keeps the value it takes in a workbook (numbers as numbers).
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        QVariant sheetValue;
        bool danger = false; // a negative number
    };
    using Line = QList<Cell>;

    explicit ReportTableModel(const QStringList &headers, QObject *parent = nullptr);

    void setLines(const QList<Line> &lines);
    const QList<Line> &lines() const { return m_lines; }
    const QStringList &headers() const { return m_headers; }
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    QList<Line> m_lines;
};
