#pragma once

#include <QString>

#include <optional>

// The one rule for optional texts the repository writes (author, publisher, SKU, barcode,
// supplier phone and note, document notes): trimmed, or no value at all when nothing is left.
std::optional<QString> emptyToNull(const QString &text);

// The form in which search texts and searched values are compared: NFC, lower-cased by Russian
// rules, and "ё" folded into "е", so that "ЁЛКА", "ёлка" and "Елка" all meet.
QString normalizeSearch(const QString &text);
// The same form appended to `out`, without a text of its own in between: for building the search
// texts of a whole catalogue.
void appendNormalizedSearch(QString &out, QStringView text);
