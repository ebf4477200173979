#include "core/exchange/xlsx_writer.h"

#include "core/base/texts.h"
#include "core/exchange/exchange_error.h"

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
    QString cleaned = name;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        cleaned.replace(c, QLatin1Char(' '));
    return cleaned.left(31).toUtf8();
}

} // namespace

void writeXlsx(const QString &path, const QList<XlsxSheet> &sheets)
{
    lxw_workbook_options options {};
    // Rows go straight to the file as they are written: a 120 000-row catalogue never sits in memory
    // twice. It asks that rows come in order, which they do.
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    if (!book)
        fail(path, LXW_ERROR_CREATING_XLSX_FILE);

    for (const XlsxSheet &sheet : sheets) {
        const QByteArray name = sheetName(sheet.name);
        lxw_worksheet *ws = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            workbook_close(book);
            QFile::remove(path);
            fail(path, LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        }
        for (int c = 0; c < sheet.columnWidths.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.columnWidths.at(c), nullptr);
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QList<QVariant> &row = sheet.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                const QVariant &value = row.at(c);
                if (value.isNull())
                    continue;
                switch (value.typeId()) {
                case QMetaType::Double:
                case QMetaType::Float:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), value.toDouble(), nullptr);
                    break;
                default:
                    worksheet_write_string(
                        ws, lxw_row_t(r), lxw_col_t(c), value.toString().toUtf8().constData(), nullptr);
                }
            }
        }
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(path);
        fail(path, error);
    }
}
