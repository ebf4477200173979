#include "core/exchange/csv_reader.h"

#include "core/base/texts.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/exchange_error.h"

#include <QStringDecoder>

#include <array>
#include <cmath>

namespace {

// 0x80..0xFF of Windows-1251; 0x98 is unassigned.
constexpr std::array<char16_t, 128> kCp1251 { 0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E,
    0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE,
    0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я in order.
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F };

QString fromCp1251(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u < 0x80 ? char16_t(u) : kCp1251[u - 0x80]);
    }
    return text;
}

// Russian Excel saves "CSV" in the system's ANSI code page. Such bytes are almost never valid UTF-8,
// and read as Windows-1251 their high bytes are mostly Cyrillic letters; anything else (Latin-1 accents,
// random binary) stays with UTF-8 and its replacement characters.
bool looksLikeCp1251(const QByteArray &bytes)
{
    qsizetype high = 0;
    qsizetype letters = 0;
    qsizetype inWords = 0; // high bytes next to another high byte: Russian words are runs of them
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes.at(i));
        if (u < 0x80)
            continue;
        ++high;
        const char16_t c = kCp1251[u - 0x80];
        if ((c >= 0x0400 && c <= 0x045F) || c == 0x00AB || c == 0x00BB || c == 0x2116 || c == 0x00A0
            || c == 0x2013 || c == 0x2014)
            ++letters;
        const bool before = i > 0 && static_cast<unsigned char>(bytes.at(i - 1)) >= 0x80;
        const bool after = i + 1 < bytes.size() && static_cast<unsigned char>(bytes.at(i + 1)) >= 0x80;
        if (before || after)
            ++inWords;
    }
    return high > 0 && letters * 10 >= high * 9 && inWords * 2 >= high;
}

struct Decoded {
    QString text;
    QString encoding;
};

Decoded decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(
            bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = utf16(bytes.mid(2));
        return { text, QStringLiteral("UTF-16") };
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError() && looksLikeCp1251(bytes))
        return { fromCp1251(bytes), QStringLiteral("Windows-1251") };
    return { text, QStringLiteral("UTF-8") };
}

// Plain text never holds NUL; a picture or an archive named ".csv" does within its first bytes.
bool looksBinary(const QString &text)
{
    return text.contains(QChar(0));
}

// Splits the text into lines of fields, honouring quotes. maxLines < 0 reads everything.
class Splitter {
public:
    Splitter(QStringView text, QStringView delimiter, QStringView newline)
        : m_text(text)
        , m_delimiter(delimiter)
        , m_newline(newline)
    { }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // The next line's fields; a line holding nothing at all gives an empty list.
    QStringList nextLine()
    {
        QStringList fields;
        if (startsNewline(m_pos)) {
            m_pos += m_newline.size();
            return fields;
        }
        QString field;
        while (m_pos < m_text.size()) {
            if (m_text.at(m_pos) == u'"' && field.isEmpty() && !m_inField) {
                readQuoted(field);
                m_inField = true;
                continue;
            }
            if (startsDelimiter(m_pos)) {
                fields.append(field);
                field.clear();
                m_inField = false;
                m_pos += m_delimiter.size();
                continue;
            }
            if (startsNewline(m_pos)) {
                m_pos += m_newline.size();
                break;
            }
            field += m_text.at(m_pos++);
            m_inField = true;
        }
        fields.append(field);
        m_inField = false;
        return fields;
    }

private:
    bool startsDelimiter(qsizetype pos) const { return m_text.sliced(pos).startsWith(m_delimiter); }
    bool startsNewline(qsizetype pos) const
    {
        return !m_newline.isEmpty() && m_text.sliced(pos).startsWith(m_newline);
    }

    // From an opening quote to its closing one; a doubled quote inside stands for one. Whatever
    // follows the closing quote up to the next delimiter is kept as it is (malformed, but not lost).
    void readQuoted(QString &field)
    {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == u'"') {
                if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'"') {
                    field += u'"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            field += c;
            ++m_pos;
        }
    }

    QStringView m_text;
    QStringView m_delimiter;
    QStringView m_newline;
    qsizetype m_pos = 0;
    bool m_inField = false;
};

// The first line break outside quotes decides; LF when there is none.
QString detectNewline(QStringView text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\r')
            return i + 1 < text.size() && text.at(i + 1) == u'\n' ? QStringLiteral("\r\n")
                                                                  : QStringLiteral("\r");
        else if (!quoted && c == u'\n')
            return QStringLiteral("\n");
    }
    return QStringLiteral("\n");
}

bool isEmptyLine(const QStringList &fields)
{
    return fields.isEmpty() || (fields.size() == 1 && fields.first().isEmpty());
}

QString detectDelimiter(QStringView text, QStringView newline)
{
    static const QStringList candidates { QStringLiteral(","), QStringLiteral("\t"), QStringLiteral("|"),
        QStringLiteral(";"), QString(QChar(0x1E)), QString(QChar(0x1F)) };
    constexpr int kPreviewLines = 10;
    QString best = QStringLiteral(",");
    bool found = false;
    qint64 bestVariation = 0;
    double bestAverage = 0;
    for (const QString &candidate : candidates) {
        Splitter splitter(text, candidate, newline);
        qint64 total = 0;
        qint64 lines = 0;
        qint64 variation = 0;
        qsizetype previous = -1;
        for (int i = 0; i < kPreviewLines && !splitter.atEnd(); ++i) {
            const QStringList fields = splitter.nextLine();
            if (isEmptyLine(fields))
                continue;
            total += fields.size();
            ++lines;
            if (previous >= 0)
                variation += std::abs(fields.size() - previous);
            previous = fields.size();
        }
        if (lines == 0)
            continue;
        const double average = double(total) / double(lines);
        if (average <= 1.99)
            continue;
        if (!found || variation < bestVariation || (variation == bestVariation && average > bestAverage)) {
            found = true;
            best = candidate;
            bestVariation = variation;
            bestAverage = average;
        }
    }
    return best;
}

} // namespace

ImportTable readCsv(QByteArray bytes)
{
    if (bytes.size() > kMaxImportFileBytes)
        throw ExchangeError(texts::errors::importFileTooLarge(bytes.size(), kMaxImportFileBytes));

    Decoded decoded = decode(bytes);
    // The file's bytes are not needed past here: a caller who handed them over gets them back now,
    // before the table is built beside the text.
    bytes = QByteArray();
    QString &text = decoded.text;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (looksBinary(text))
        throw ExchangeError(texts::errors::importNotCsv());

    ImportTable table;
    table.format = QStringLiteral("CSV");
    table.encoding = decoded.encoding;
    const QString newline = detectNewline(text);
    table.delimiter = detectDelimiter(text, newline);

    Splitter splitter(text, table.delimiter, newline);
    // Field position of each kept column; the first of two equal names counts.
    QList<qsizetype> positions;
    bool haveHeader = false;
    qsizetype headerSize = 0;
    while (!splitter.atEnd()) {
        QStringList fields = splitter.nextLine();
        if (fields.isEmpty())
            continue;
        if (!haveHeader) {
            haveHeader = true;
            headerSize = fields.size();
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const QString name = fields.at(i).trimmed();
                if (!table.columns.contains(name)) {
                    table.columns.append(name);
                    positions.append(i);
                }
            }
            continue;
        }
        // Kept positions rise with the column index, so a short line still lacks only the last columns.
        QStringList values;
        values.reserve(positions.size());
        for (const qsizetype pos : positions) {
            if (pos >= fields.size() || pos >= headerSize)
                break;
            values.append(csvValue(fields.at(pos)));
        }
        table.rows.append(values);
    }
    return table;
}
