// libFuzzer target: the XML inside a well-formed archive. Mutated archives mostly fail their checksums
// before any XML is read, so this target packs the fuzzer's bytes as the sheet, the shared strings and
// the styles (split at 0xFF bytes) of an otherwise valid workbook and reads that.
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_reader.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace {

// The sheet's r:id has to match an Id in kRels, whose targets are relative to xl/: rId1 leads to
// xl/worksheets/sheet1.xml, the name pack() stores the first part under.
const char kWorkbook[] = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char kRels[] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                     "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";

// libzip does not copy the bytes and reads them only in zip_close(), so they must outlive that
// call. A successful add hands the source to the archive; after a failed one it is still ours to
// free.
void add(zip_t *zip, const char *name, const QByteArray &bytes)
{
    zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (source && zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) < 0)
        zip_source_free(source);
}

QByteArray pack(const QList<QByteArray> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive gives up its own reference when it closes; this second one keeps the buffer
    // alive to be read back.
    zip_source_keep(buffer);
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    const QByteArray workbook(kWorkbook);
    const QByteArray rels(kRels);
    add(zip, "xl/workbook.xml", workbook);
    add(zip, "xl/_rels/workbook.xml.rels", rels);
    add(zip, "xl/worksheets/sheet1.xml", parts.value(0));
    // With fewer parts the entry is left out while kRels still names it, so the reader also meets
    // a relationship with no file behind it.
    if (parts.size() > 1)
        add(zip, "xl/sharedStrings.xml", parts.at(1));
    if (parts.size() > 2)
        add(zip, "xl/styles.xml", parts.at(2));
    // Compression and writing happen here; before it the buffer holds no archive.
    zip_close(zip);
    QByteArray out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // "A\xFFB\xFFC\xFFD" gives sheet A, strings B and styles C, and D is dropped; without a 0xFF
    // the whole input is the sheet.
    const QByteArray archive = pack(bytes.split('\xFF').mid(0, 3));
    try {
        const ImportTable table = readXlsx(archive);
        for (const QStringList &row : table.rows) {
            // A row must be exactly as wide as the header; the trap turns a mismatch into a crash
            // the fuzzer records.
            if (row.size() != table.columns.size())
                __builtin_trap();
        }
    } catch (const ExchangeError &) { }
    return 0;
}
