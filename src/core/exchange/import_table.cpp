/*
 * Packs rows of texts into one byte buffer and unpacks them on request. append writes each cell
 * through appendLength and notes where the row begins; at, cellCount and value walk from that
 * start to rowEnd by readCell. Cells have no index of their own, so reaching a column means
 * stepping over the ones before it.
 */
#include "core/exchange/import_table.h"

#include <QStringDecoder>

#include <limits>
#include <stdexcept>

namespace {

// The text of a cell as it was added: a leading U+FEFF is part of a value, not a byte-order mark.
QString text(QByteArrayView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// A cell's length: seven bits a byte, the high bit saying another byte follows.
void appendLength(QByteArray &out, qsizetype length)
{
    // 300 goes out as AC 02: its low seven bits, 0x2C, with the high bit set, then 2. Zero still
    // takes one byte, which keeps an empty cell distinct from an absent one.
    auto n = quint64(length);
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

} // namespace

ImportRows::ImportRows(std::initializer_list<QStringList> rows)
{
    for (const QStringList &row : rows)
        append(row);
}

void ImportRows::append(const QStringList &values)
{
    // Unreachable through the readers, whose limits are a few hundred MiB.
    if (m_text.size() > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("import rows past 4 GiB");
    // Taken before the cells are written. An empty list adds no bytes, so its row shares its start
    // with the next and reads back with no cells.
    m_starts.append(quint32(m_text.size()));
    for (const QString &value : values) {
        const QByteArray utf8 = value.toUtf8();
        appendLength(m_text, utf8.size());
        m_text.append(utf8);
    }
}

qsizetype ImportRows::readCell(qsizetype pos, QByteArrayView *text) const
{
    quint64 length = 0;
    int shift = 0;
    const char *data = m_text.constData();
    // pos must stand on a cell's first length byte, as a row's start and every returned position
    // short of rowEnd do.
    for (;;) {
        const auto byte = static_cast<unsigned char>(data[pos++]);
        length |= quint64(byte & 0x7F) << shift;
        if (byte < 0x80)
            break;
        shift += 7;
    }
    // The view borrows m_text's bytes: decode it before another append can move the buffer.
    if (text)
        *text = QByteArrayView(data + pos, qsizetype(length));
    return pos + qsizetype(length);
}

qsizetype ImportRows::rowEnd(qsizetype row) const
{
    return row + 1 < size() ? qsizetype(m_starts.at(row + 1)) : m_text.size();
}

QStringList ImportRows::at(qsizetype row) const
{
    QStringList values;
    const qsizetype end = rowEnd(row);
    for (qsizetype pos = qsizetype(m_starts.at(row)); pos < end;) {
        QByteArrayView cell;
        pos = readCell(pos, &cell);
        values.append(text(cell));
    }
    return values;
}

qsizetype ImportRows::cellCount(qsizetype row) const
{
    qsizetype count = 0;
    const qsizetype end = rowEnd(row);
    for (qsizetype pos = qsizetype(m_starts.at(row)); pos < end; ++count)
        pos = readCell(pos, nullptr);
    return count;
}

QString ImportRows::value(qsizetype row, qsizetype column) const
{
    const qsizetype end = rowEnd(row);
    qsizetype pos = qsizetype(m_starts.at(row));
    // A negative column matches no cell, so it gives an empty text like one past the end.
    for (qsizetype c = 0; pos < end; ++c) {
        QByteArrayView cell;
        pos = readCell(pos, &cell);
        if (c == column)
            return text(cell);
    }
    return {};
}

bool operator==(const ImportRows &a, const QList<QStringList> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}
