#pragma once

#include <QStringList>

class QFontMetrics;

// A product's label laid out in at most maxLines lines of width pixels: wrapped between words, and
// when it is still too long the title is cut with "…", never the variant after the last " · ", which
// is what a cashier or an owner checks. A label that fits is returned as its wrapped lines.
QStringList labelLines(const QString &label, const QFontMetrics &metrics, int width, int maxLines = 2);
