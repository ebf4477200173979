#pragma once

#include <QString>

// A workbook's text values spell characters that XML cannot carry (CR, control characters) as
// "_xHHHH_", four hex digits between underscores, and a literal "_xHHHH_" in a text as "_x005F_xHHHH_"
// (the underscore spelt that way). These two turn a text into that form and back, so that what a
// cell shows survives a write and a read unchanged.

// Every "_" that begins a literal "_xHHHH_" becomes "_x005F_".
QString escapeXlsxText(const QString &text);
// Every "_xHHHH_", read from left to right, becomes its character.
QString decodeXlsxText(const QString &text);

// The text cut to at most limit UTF-16 units, never through a surrogate pair.
QString cutText(const QString &text, qsizetype limit);
