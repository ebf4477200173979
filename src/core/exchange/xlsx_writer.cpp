/*
 * Streams rows into an Excel workbook through libxlsxwriter and turns the library's failures into
 * ExchangeError. writeXlsx drives an XlsxStream: it constructs one, calls addSheet and appendRow
 * for the sheets in turn, then close. The methods share one Book, whose sheet and row say where
 * the next row goes and whose book pointer stays non-null while the workbook is still to be
 * closed. The destructor uses that pointer to tell an abandoned file from a finished one.
 */
#include "core/exchange/xlsx_writer.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_text.h"

#include <QFile>
#include <QLoggingCategory>

#include <xlsxwriter.h>

Q_LOGGING_CATEGORY(lcXlsxWriter, "qelbo.exchange.xlsx")

namespace {

// What the writer's failure means to the user; its own words go to the log only.
QString writerProblem(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
        return texts::errors::xlsxNotCreated();
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return texts::errors::xlsxNotFinished();
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return texts::errors::xlsxOutOfMemory();
    default:
        return texts::errors::xlsxWriterFailed(int(error));
    }
}

[[noreturn]] void fail(const QString &path, lxw_error error)
{
    qCWarning(lcXlsxWriter).noquote() << "workbook" << path << "not written:" << lxw_strerror(error);
    throw ExchangeError(texts::errors::fileNotWritten(path, writerProblem(error)));
}

// Excel refuses sheet names with these characters or longer than 31 characters.
QByteArray sheetName(const QString &name)
{
    // Replacing comes before cutting, and cutting before the UTF-8 conversion, so the limit counts
    // UTF-16 units and not bytes.
    QString cleaned = name;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        cleaned.replace(c, QLatin1Char(' '));
    return cleaned.left(31).toUtf8();
}

// Goes by the stored type, not the content: a QString of digits is no number here, and neither is
// a bool, which is written as text.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

struct XlsxStream::Book {
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_row_t row = 0;
};

XlsxStream::XlsxStream(const QString &path)
    : m_path(path)
    , m_book(std::make_unique<Book>())
{
    lxw_workbook_options options {};
    // Rows go straight to the file as they are written: a 120 000-row catalogue never sits in memory
    // twice. It asks that rows come in order, which they do.
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    m_book->book = workbook_new_opt(file.constData(), &options);
    if (!m_book->book)
        fail(path, LXW_ERROR_CREATING_XLSX_FILE);
}

XlsxStream::~XlsxStream()
{
    // Closing is how the library frees the workbook, and it also writes the file, so the removal
    // has to come after it.
    if (m_book->book) {
        workbook_close(m_book->book);
        QFile::remove(m_path);
    }
}

void XlsxStream::addSheet(const QString &name, const QList<double> &columnWidths)
{
    const QByteArray cleaned = sheetName(name);
    // A null name lets the library pick its default one, such as Sheet1.
    m_book->sheet = workbook_add_worksheet(m_book->book, cleaned.isEmpty() ? nullptr : cleaned.constData());
    m_book->row = 0;
    if (!m_book->sheet) {
        workbook_close(m_book->book);
        // Cleared before fail throws, or the destructor would close the same workbook a second
        // time.
        m_book->book = nullptr;
        QFile::remove(m_path);
        fail(m_path, LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    }
    for (int c = 0; c < columnWidths.size(); ++c)
        worksheet_set_column(m_book->sheet, lxw_col_t(c), lxw_col_t(c), columnWidths.at(c), nullptr);
}

void XlsxStream::appendRow(const QList<QVariant> &row)
{
    if (!m_book->sheet)
        addSheet(QString());
    // The counter moves on even for an empty list, which therefore leaves a blank row.
    const lxw_row_t r = m_book->row++;
    for (int c = 0; c < row.size(); ++c) {
        const QVariant &value = row.at(c);
        if (value.isNull())
            continue;
        if (isNumber(value)) {
            worksheet_write_number(m_book->sheet, r, lxw_col_t(c), value.toDouble(), nullptr);
            continue;
        }
        worksheet_write_string(
            m_book->sheet, r, lxw_col_t(c), cellText(value.toString()).constData(), nullptr);
    }
}

QByteArray XlsxStream::cellText(const QString &text)
{
    // A longer text would leave the cell empty: the file keeps as much of it as a cell holds, escapes
    // included (the library counts the stored form).
    QString escaped = escapeXlsxText(text);
    if (escaped.size() <= kMaxTextLength)
        return escaped.toUtf8();
    ++m_cut;
    // Cuts the original text, not the escaped one, so no escape is split. Each round takes the
    // excess off keep: if the first cut escapes to 12 units over the limit (two literals, 6 extra
    // units each), the next keeps 12 fewer.
    qsizetype keep = kMaxTextLength;
    do {
        escaped = escapeXlsxText(cutText(text, keep));
        keep -= escaped.size() - kMaxTextLength;
    } while (escaped.size() > kMaxTextLength);
    return escaped.toUtf8();
}

void XlsxStream::close()
{
    // The pointer is given up before closing, so the destructor does nothing afterwards, whether
    // or not fail throws below.
    lxw_workbook *book = std::exchange(m_book->book, nullptr);
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(m_path);
        fail(m_path, error);
    }
}

qsizetype writeXlsx(const QString &path, const QList<XlsxSheet> &sheets)
{
    // An exception before close() unwinds through the stream's destructor, which removes the
    // partial file.
    XlsxStream stream(path);
    for (const XlsxSheet &sheet : sheets) {
        stream.addSheet(sheet.name, sheet.columnWidths);
        for (const QList<QVariant> &row : sheet.rows)
            stream.appendRow(row);
    }
    stream.close();
    return stream.textsCut();
}
