#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// One worksheet as it is written: the first row is usually the header. A QString value becomes a text
// cell (so barcodes keep their leading zeros), qint64/int/double a number cell, a null value an empty
// cell.
struct XlsxSheet {
    QString name;
    // Widths in Excel's character units, by column; columns beyond the list keep the default width.
    QList<double> columnWidths;
    QList<QList<QVariant>> rows;
};

// A workbook written row by row straight into its file, so that a table of any length never sits in
// memory. Sheets come one after another, and each sheet's rows in order. A text longer than a cell
// holds (kMaxTextLength) is cut to it and counted; every text is kept exactly as it is otherwise,
// control characters and a literal "_xHHHH_" included.
class XlsxStream {
public:
    // Throws ExchangeError with a Russian message when the file cannot be created.
    explicit XlsxStream(const QString &path);
    // Without close() the unfinished file is removed.
    ~XlsxStream();
    XlsxStream(const XlsxStream &) = delete;
    XlsxStream &operator=(const XlsxStream &) = delete;

    void addSheet(const QString &name, const QList<double> &columnWidths = {});
    void appendRow(const QList<QVariant> &row);
    // Finishes the file; throws ExchangeError when it cannot be written, and removes it then.
    void close();

    // The texts cut so far.
    qsizetype textsCut() const { return m_cut; }

private:
    QByteArray cellText(const QString &text);

    struct Book;
    QString m_path;
    std::unique_ptr<Book> m_book;
    qsizetype m_cut = 0;
};

// Writes the sheets, in order, into a new workbook at path (replacing any file there). Throws
// ExchangeError with a Russian message when the file cannot be written. Returns the number of texts
// cut to a cell's limit.
qsizetype writeXlsx(const QString &path, const QList<XlsxSheet> &sheets);
