// libFuzzer target: any bytes through the workbook reader. Refusing a file is fine (ExchangeError);
// crashing, hanging, leaking past the unpacking budget or reading out of bounds is not.
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ImportTable table = readXlsx(bytes);
        for (const QStringList &row : table.rows) {
            if (row.size() != table.columns.size())
                __builtin_trap();
        }
    } catch (const ExchangeError &) { }
    return 0;
}
