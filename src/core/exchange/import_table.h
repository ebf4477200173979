#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>

// The rows of a file read for the import, each a list of texts. A file of two million rows would
// cost a string object per cell, some twenty times the file: here every cell is a length and its
// UTF-8 bytes in one buffer, and a row is where its cells start, about the file's own size. Rows are
// read back as texts; they are never changed once added.
class ImportRows {
public:
    ImportRows() = default;
    ImportRows(std::initializer_list<QStringList> rows);

    qsizetype size() const { return m_starts.size(); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    void append(const QStringList &values);

    // The row at index as texts; the cells a short row lacks are absent.
    QStringList at(qsizetype row) const;
    QStringList first() const { return at(0); }
    QStringList last() const { return at(size() - 1); }
    // How many cells the row has, and the text of one (empty past the row's end).
    qsizetype cellCount(qsizetype row) const;
    QString value(qsizetype row, qsizetype column) const;
    // The bytes the texts take, for the readers' limits.
    qsizetype textBytes() const { return m_text.size(); }

    friend bool operator==(const ImportRows &a, const QList<QStringList> &b);
    friend bool operator==(const ImportRows &a, const ImportRows &b)
    {
        return a.m_text == b.m_text && a.m_starts == b.m_starts;
    }

private:
    // Where the cell after the one at pos starts, and its text's bytes.
    qsizetype readCell(qsizetype pos, QByteArrayView *text) const;
    qsizetype rowEnd(qsizetype row) const;

    // Both grow by reallocation, which the allocator does in place for large blocks: a vector's
    // copy to a new block would hold the old and the new at once. The readers' limits keep the text
    // far below 4 GiB, so a row's start takes four bytes (a million rows, 4 MiB less).
    QByteArray m_text;
    QList<quint32> m_starts;
};

// A file read for the import: named columns and the rows under them, each value as text. Only the
// columns that are read are kept, in the file's order, each name once (the reader has already
// settled which of two equal headers counts). A row may be shorter than the column list: a short CSV
// line lacks its last columns.
struct ImportTable {
    QStringList columns;
    ImportRows rows;

    // What the reader found, for the preview.
    QString format; // "CSV" or "XLSX"
    QString encoding; // CSV only: "UTF-8", "UTF-16" or "Windows-1251"
    QString delimiter; // CSV only

    qsizetype columnIndex(QStringView name) const { return columns.indexOf(name); }
    // The value of the column at index in row; empty for a missing column or a short row.
    QString value(qsizetype row, qsizetype column) const
    {
        if (column < 0)
            return {};
        return rows.value(row, column);
    }
    // One row as a record, column name -> text; the columns a short row lacks are absent.
    QMap<QString, QString> record(qsizetype row) const
    {
        QMap<QString, QString> map;
        const QStringList values = rows.at(row);
        for (qsizetype c = 0; c < columns.size() && c < values.size(); ++c)
            map.insert(columns.at(c), values.at(c));
        return map;
    }
};
