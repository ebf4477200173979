#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>

// The catalogue's CSV text: a byte-order mark, then the header and one line per row, ";" between
// fields and CR LF between lines, nothing after the last line. Texts are written as they are (see
// csvText for the one exception), numbers (qint64, int, double) in their shortest form with a point,
// null as nothing. A value is quoted when it
// holds ";", a quote, CR, LF or U+FEFF, or begins or ends with a space; quotes inside are doubled.
// No rows at all gives the byte-order mark alone, without even the header.
QByteArray writeCsv(const QStringList &header, const QList<QVariantList> &rows);

// The field of one value in a CSV file: as exchangeText, except that a text (QString) beginning with
// "=", "+", "-" or "@", after any apostrophes, gets one apostrophe in front, so that a spreadsheet
// opening the file shows it rather than running it as a formula. Numbers are never touched.
QString csvText(const QVariant &value);
// The value a CSV field stands for: one leading apostrophe before such a text is dropped again, so
// that csvValue(csvText(text)) == text for every text.
QString csvValue(const QString &field);

// The text of one value as the exchange files write it ("350.5", "12", "-3", "" for null).
QString exchangeText(const QVariant &value);
// A number in its shortest decimal form with a point, never an exponent: 350.5, 12, 0, -3,
// 4607001234567.
QString exchangeNumber(double value);
