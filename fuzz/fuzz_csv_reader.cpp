// libFuzzer target: any bytes through the CSV reader. It may refuse a file (ExchangeError); it must
// never crash, hang or read out of bounds, and the writer must take whatever it gives.
#include "core/exchange/csv_reader.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/exchange_error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ImportTable table = readCsv(bytes);
        for (const QStringList &row : table.rows) {
            if (row.size() > table.columns.size())
                __builtin_trap();
        }
        // And the writer takes any of it.
        for (const QStringList &row : table.rows) {
            QVariantList values;
            for (const QString &v : row)
                values.append(v);
            if (!writeCsv(table.columns, { values }).startsWith("\xEF\xBB\xBF"))
                __builtin_trap();
        }
    } catch (const ExchangeError &) { }
    return 0;
}
