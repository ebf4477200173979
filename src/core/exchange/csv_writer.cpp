/*
 * Turns rows of QVariant cells into CSV bytes, and takes the formula guard off a field that is
 * read back. writeCsv passes each cell through csvText, then appendLine and appendField add
 * separators and quotes to one growing string, encoded as UTF-8 at the end. The guard goes in
 * before the quoting, so a reader must unquote a field before calling csvValue.
 */
#include "core/exchange/csv_writer.h"

#include <QLocale>

#include <cmath>

QString exchangeNumber(double value)
{
    // -0 and 0 both read as "0"; NaN and infinities have no place in a price or a quantity.
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString exchangeText(const QVariant &value)
{
    // Tested before the type, since a null double would otherwise convert to 0 and be written as
    // "0".
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return exchangeNumber(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

namespace {

bool needsQuotes(const QString &text)
{
    // front() and back() below need at least one character.
    if (text.isEmpty())
        return false;
    if (text.front() == u' ' || text.back() == u' ')
        return true;
    for (const QChar c : text) {
        if (c == u';' || c == u'"' || c == u'\r' || c == u'\n' || c == QChar(0xFEFF))
            return true;
    }
    return false;
}

void appendField(QString &out, const QString &text)
{
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void appendLine(QString &out, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u';';
        appendField(out, fields.at(i));
    }
}

// A spreadsheet opening the file runs a field beginning with one of these as a formula.
bool startsLikeFormula(QStringView text)
{
    // Skipping apostrophes keeps the round trip exact: '=1 is written as ''=1 and loses one on
    // reading. Unguarded, it would come back as =1.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u'\'')
        ++i;
    return i < text.size()
        && (text.at(i) == u'=' || text.at(i) == u'+' || text.at(i) == u'-' || text.at(i) == u'@');
}

} // namespace

QString csvText(const QVariant &value)
{
    // The double -3 leaves here as -3; the QString "-3" goes on and becomes '-3.
    if (value.typeId() != QMetaType::QString)
        return exchangeText(value);
    const QString text = value.toString();
    return startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
}

QString csvValue(const QString &field)
{
    // 'abc keeps its apostrophe, as no formula sign follows.
    return field.startsWith(u'\'') && startsLikeFormula(field) ? field.mid(1) : field;
}

QByteArray writeCsv(const QStringList &header, const QList<QVariantList> &rows)
{
    QString text;
    text += QChar(0xFEFF);
    if (rows.isEmpty())
        return text.toUtf8();
    appendLine(text, header);
    QStringList fields;
    for (const QVariantList &row : rows) {
        // The break precedes each row, so none trails the last.
        text += QLatin1String("\r\n");
        fields.clear();
        for (const QVariant &value : row)
            fields.append(csvText(value));
        appendLine(text, fields);
    }
    return text.toUtf8();
}
