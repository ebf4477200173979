#pragma once

#include "core/exchange/import_table.h"

#include <QByteArray>

// Reads a CSV file whose first line names the columns.
//
// The bytes are UTF-8 (a sequence that is not becomes U+FFFD) without a leading byte-order mark. Two
// departures, for files spreadsheet programs really write: bytes that are not UTF-8 but read as
// Windows-1251 Cyrillic are read as Windows-1251 (a Russian Excel's "CSV"), and a UTF-16 file with its
// byte-order mark is read as UTF-16 ("Unicode text").
//
// The line break is the text's own (CR LF, LF or CR). The delimiter is found from the first 10 lines:
// of ",", tab, "|", ";", U+001E and U+001F, those giving more than 1.99 fields per non-empty line on
// average qualify; the one whose field count changes least from line to line wins, then the higher
// average, then the earlier candidate; "," when none qualifies. Quoted fields may hold the delimiter,
// line breaks and doubled quotes; values are kept as they are, but for the apostrophe the writer puts
// before a text that a spreadsheet would run as a formula ("'=…", "'+…", "'-…", "'@…", see csvValue),
// which is dropped. Header names are trimmed; lines with
// nothing on them are skipped; a short line lacks its last columns; fields past the header are ignored;
// of two equal header names the first counts.
//
// Throws ExchangeError for a file too large to read whole, and for one that is plainly not text.
// Bytes moved in are let go of once decoded.
ImportTable readCsv(QByteArray bytes);

// The largest file either reader accepts: both formats are read whole in memory.
inline constexpr qint64 kMaxImportFileBytes = 64ll * 1024 * 1024;
