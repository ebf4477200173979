#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One worksheet as it is written: the first row is usually the header. A QString value becomes a text
// cell (so barcodes keep their leading zeros), qint64/int/double a number cell, a null value an empty
// cell.
struct XlsxSheet {
    QString name;
    // Widths in Excel's character units, by column; columns beyond the list keep the default width.
    QList<double> columnWidths;
    QList<QList<QVariant>> rows;
};

// Writes the sheets, in order, into a new workbook at path (replacing any file there). Throws
// ExchangeError with a Russian message when the file cannot be written.
void writeXlsx(const QString &path, const QList<XlsxSheet> &sheets);
