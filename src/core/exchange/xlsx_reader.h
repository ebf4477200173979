#pragma once

#include "core/exchange/import_table.h"

#include <QByteArray>

// Reads the first worksheet (in the workbook's own order) of an XLSX file whose row 1 names the
// columns. Cell values become text, trimmed: shared and inline strings (rich-text runs joined, phonetic
// hints left out, "_xHHHH_" escapes decoded), numbers in their shortest form with a point,
// "true"/"false", an error as its code (#DIV/0!), a formula as its last computed value, a number in a
// date format as YYYY-MM-DD. Columns with an empty name are not read; of two equal names the later
// column counts. A row with at least one value, if only blanks (spaces, tabs), is a record; rows whose
// cells hold nothing at all (no value, an empty text) are skipped.
//
// Throws ExchangeError with a Russian message for a file that is no readable workbook (damaged
// archive, malformed XML, no worksheet) and for one that would unpack to more than 200 MiB or is packed
// more than 100 times tighter than a spreadsheet can be (a zip bomb). Nothing is kept from a failed read.
ImportTable readXlsx(const QByteArray &bytes);

inline constexpr qint64 kMaxXlsxUnpackedBytes = 200ll * 1024 * 1024;
inline constexpr qint64 kMaxXlsxPackingRatio = 100;
