#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A file read for the import: named columns and the rows under them, each value as text. Only the
// columns that are read are kept, in the file's order, each name once (the reader has already
// settled which of two equal headers counts). A row may be shorter than the column list: a short CSV
// line lacks its last columns.
struct ImportTable {
    QStringList columns;
    QList<QStringList> rows;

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
        const QStringList &values = rows.at(row);
        return column < values.size() ? values.at(column) : QString();
    }
    // One row as a record, column name -> text; the columns a short row lacks are absent.
    QMap<QString, QString> record(qsizetype row) const
    {
        QMap<QString, QString> map;
        const QStringList &values = rows.at(row);
        for (qsizetype c = 0; c < columns.size() && c < values.size(); ++c)
            map.insert(columns.at(c), values.at(c));
        return map;
    }
};
