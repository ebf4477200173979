#include "core/exchange/xlsx_reader.h"

#include "core/base/texts.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_text.h"

#include <QDate>
#include <QHash>
#include <QIODevice>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcXlsxReader, "qelbo.exchange.xlsx")

namespace {

// What the archive's failure means to the user; libzip's own words go to the log only.
QString zipProblem(int zipCode)
{
    switch (zipCode) {
    case ZIP_ER_NOZIP:
        return texts::errors::xlsxNotZip();
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return texts::errors::xlsxEncrypted();
    case ZIP_ER_COMPNOTSUPP:
        return texts::errors::xlsxUnsupportedPacking();
    default:
        return texts::errors::xlsxArchiveBroken();
    }
}

// Logs libzip's words for the failure and hands back its code; the error stays its owner's to free.
int loggedZipCode(zip_error_t *error)
{
    qCWarning(lcXlsxReader).noquote() << "archive not read:" << QString::fromUtf8(zip_error_strerror(error));
    return zip_error_code_zip(error);
}

[[noreturn]] void zipFailed(int zipCode)
{
    throw ExchangeError(zipProblem(zipCode));
}

[[noreturn]] void damaged(const QString &detail = {})
{
    throw ExchangeError(texts::errors::xlsxDamaged(detail));
}

// Entries smaller than this may be packed as tightly as they like: a few hundred kilobytes cannot
// hurt, and tiny repetitive XML parts do pack very well.
constexpr qint64 kRatioCheckFrom = 1024ll * 1024;

class Archive {
public:
    explicit Archive(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        // libzip takes no bytes for an archive with no entries; an empty file is no workbook at all.
        if (m_bytes.isEmpty())
            zipFailed(ZIP_ER_NOZIP);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source
            = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (!source)
            failAndFree(error);
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_zip) {
            zip_source_free(source);
            failAndFree(error);
        }
        zip_error_fini(&error);
    }
    ~Archive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool contains(const QString &name) const { return index(name) >= 0; }

    zip_int64_t index(const QString &name) const
    {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }

    // Opens an entry for reading after checking what it claims to unpack to against what is left of
    // the budget and against its packing ratio.
    zip_file_t *open(zip_int64_t entry)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(entry), 0, &st) != 0)
            zipFailed(loggedZipCode(zip_get_error(m_zip)));
        if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > m_budget)
            throw ExchangeError(texts::errors::xlsxTooLarge());
        if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE)
            && qint64(st.size) >= kRatioCheckFrom
            && qint64(st.size) > qint64(st.comp_size) * kMaxXlsxPackingRatio)
            throw ExchangeError(texts::errors::xlsxTooLarge());
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(entry), 0);
        if (!file)
            zipFailed(loggedZipCode(zip_get_error(m_zip)));
        return file;
    }

    // Counts bytes as they are really unpacked: a size field can lie.
    void spend(qint64 bytes)
    {
        m_budget -= bytes;
        if (m_budget < 0)
            throw ExchangeError(texts::errors::xlsxTooLarge());
    }

private:
    [[noreturn]] static void failAndFree(zip_error_t &error)
    {
        const int code = loggedZipCode(&error);
        zip_error_fini(&error);
        zipFailed(code);
    }

    QByteArray m_bytes; // the buffer source reads from it; keep it alive
    zip_t *m_zip = nullptr;
    qint64 m_budget = kMaxXlsxUnpackedBytes;
};

// One archive entry as a device the XML reader pulls from: the worksheet of a million rows is never
// held unpacked, only the piece being parsed. The budget is spent as bytes really arrive: a size
// field can lie, and a part never costs more than what is left of the 200 MiB.
class EntryDevice : public QIODevice {
public:
    EntryDevice(Archive &archive, zip_int64_t entry)
        : m_archive(archive)
        , m_file(archive.open(entry))
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~EntryDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }

    // Why the entry stopped before its end (a damaged archive, the budget spent), thrown once the
    // reader is done: a failure never travels through the XML reader's own frames, which see only an
    // early end.
    void rethrow() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_failure)
            return -1;
        try {
            const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
            if (n < 0)
                zipFailed(loggedZipCode(zip_file_get_error(m_file)));
            m_archive.spend(n);
            return n == 0 ? -1 : n;
        } catch (...) {
            m_failure = std::current_exception();
            return -1;
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Archive &m_archive;
    zip_file_t *m_file;
    std::exception_ptr m_failure;
};

// Reads one XML part through fn(reader), then turns any failure into a clean error.
template <typename Fn> void readPart(Archive &archive, const QString &name, Fn fn)
{
    const zip_int64_t entry = archive.index(name);
    if (entry < 0)
        throw ExchangeError(texts::errors::xlsxPartMissing(name));
    EntryDevice device(archive, entry);
    QXmlStreamReader xml(&device);
    fn(xml);
    device.rethrow();
    if (xml.hasError()) {
        qCWarning(lcXlsxReader).noquote() << "part" << name << "not read:" << xml.errorString();
        throw ExchangeError(texts::errors::xlsxPartBroken(name, xml.lineNumber()));
    }
}

QString attribute(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.attributes().value(name).toString();
}

// The relationship id of a sheet sits in the relationships namespace, under whatever prefix.
QString relationshipId(const QXmlStreamReader &xml)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

// Targets are relative to the folder of the part that names them, or absolute from the archive's root.
QString resolveTarget(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = QStringLiteral("xl").split(u'/');
    for (const QString &piece : target.split(u'/')) {
        if (piece == QLatin1String(".."))
            parts.removeLast();
        else if (!piece.isEmpty() && piece != QLatin1String("."))
            parts.append(piece);
    }
    return parts.join(u'/');
}

struct Workbook {
    QString sheetPath;
    QString sharedStringsPath;
    QString stylesPath;
    bool date1904 = false;
};

Workbook readWorkbook(Archive &archive)
{
    Workbook book;
    QString firstSheetId;
    bool haveSheet = false;
    if (!archive.contains(QStringLiteral("xl/workbook.xml")))
        throw ExchangeError(texts::errors::xlsxNotWorkbook());
    readPart(archive, QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = attribute(xml, QLatin1String("date1904"));
                book.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet") && !haveSheet) {
                haveSheet = true;
                firstSheetId = relationshipId(xml);
            }
        }
    });
    if (!haveSheet)
        throw ExchangeError(texts::errors::xlsxNoSheet());

    QHash<QString, QString> targets;
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (archive.contains(rels)) {
        readPart(archive, rels, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement
                    || xml.name() != QLatin1String("Relationship"))
                    continue;
                const QString target = resolveTarget(attribute(xml, QLatin1String("Target")));
                const QString type = attribute(xml, QLatin1String("Type"));
                targets.insert(attribute(xml, QLatin1String("Id")), target);
                if (type.endsWith(QLatin1String("/sharedStrings")))
                    book.sharedStringsPath = target;
                else if (type.endsWith(QLatin1String("/styles")))
                    book.stylesPath = target;
            }
        });
    }
    book.sheetPath = targets.value(firstSheetId, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (book.sharedStringsPath.isEmpty())
        book.sharedStringsPath = QStringLiteral("xl/sharedStrings.xml");
    if (book.stylesPath.isEmpty())
        book.stylesPath = QStringLiteral("xl/styles.xml");
    if (!archive.contains(book.sheetPath))
        throw ExchangeError(texts::errors::xlsxNoSheet());
    return book;
}

// The text of an element whose text may be split into runs (<r><t>) and may carry phonetic hints
// (<rPh>) that are not part of what the cell shows. Leaves the reader on the element's end.
QString runText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    bool inText = false;
    int phonetic = 0;
    while (!xml.atEnd() && depth > 0) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            inText = xml.name() == QLatin1String("t");
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            inText = false;
            break;
        case QXmlStreamReader::Characters:
            if (inText && phonetic == 0)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// The shared strings, one per row of one cell: a string object each would cost several times the
// text of a catalogue's million titles.
ImportRows readSharedStrings(Archive &archive, const QString &path)
{
    ImportRows strings;
    if (!archive.contains(path))
        return strings;
    readPart(archive, path, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                strings.append({ decodeXlsxText(runText(xml)) });
        }
    });
    return strings;
}

bool isDateFormatCode(const QString &code)
{
    // Quoted literals, [colour] and [$-locale] parts and escaped characters say nothing of the kind.
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else {
            plain += c.toLower();
        }
    }
    return plain.contains(u'y') || plain.contains(u'd');
}

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36)
        || (id >= 50 && id <= 58);
}

// Whether each cell style (by its index in cellXfs) shows a number as a date.
QList<bool> readDateStyles(Archive &archive, const QString &path)
{
    QList<bool> dates;
    if (!archive.contains(path))
        return dates;
    QHash<int, bool> customFormats;
    QList<int> formatIds;
    readPart(archive, path, [&](QXmlStreamReader &xml) {
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("numFmt")) {
                customFormats.insert(attribute(xml, QLatin1String("numFmtId")).toInt(),
                    isDateFormatCode(attribute(xml, QLatin1String("formatCode"))));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                formatIds.append(attribute(xml, QLatin1String("numFmtId")).toInt());
            }
        }
    });
    dates.reserve(formatIds.size());
    for (const int id : formatIds)
        dates.append(customFormats.contains(id) ? customFormats.value(id) : isBuiltInDateFormat(id));
    return dates;
}

// "B12" -> column 1 (counted from 0); -1 when the reference has no letters.
int columnOf(QStringView ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            column = column * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            column = column * 26 + (u - u'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

QString serialDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return exchangeNumber(serial);
    const qint64 days = qint64(std::floor(serial));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // the 1900 system counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

struct Cell {
    int column = 0;
    QString text;
    bool hasValue = false; // something to show, if only blanks; an empty text is no value
};

class SheetReader {
public:
    SheetReader(const ImportRows &shared, const QList<bool> &dateStyles, bool date1904)
        : m_shared(shared)
        , m_dateStyles(dateStyles)
        , m_date1904(date1904)
    { }

    void read(QXmlStreamReader &xml)
    {
        qint64 rowNumber = 0;
        QList<Cell> cells;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("row")) {
                    const QString r = attribute(xml, QLatin1String("r"));
                    bool ok = false;
                    const qint64 number = r.toLongLong(&ok);
                    // Rows come in ascending order in every writer; a row that steps back (a second
                    // header after the data) would leave earlier rows shorter than the header.
                    if (ok && number <= rowNumber)
                        damaged(QStringLiteral("строка %1 не по порядку").arg(number));
                    rowNumber = ok ? number : rowNumber + 1;
                    cells.clear();
                    m_lastColumn = -1;
                } else if (xml.name() == QLatin1String("c")) {
                    cells.append(readCell(xml));
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
                finishRow(rowNumber, cells);
            }
        }
    }

    ImportTable table() &&
    {
        ImportTable t;
        t.format = QStringLiteral("XLSX");
        t.columns = m_columns;
        t.rows = std::move(m_rows);
        return t;
    }

private:
    Cell readCell(QXmlStreamReader &xml)
    {
        Cell cell;
        const int column = columnOf(xml.attributes().value(QLatin1String("r")));
        cell.column = column >= 0 ? column : m_lastColumn + 1;
        m_lastColumn = cell.column;
        const QString type = attribute(xml, QLatin1String("t"));
        const int style = attribute(xml, QLatin1String("s")).toInt();
        QString value;
        QString inlineText;
        bool haveInline = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = runText(xml);
                haveInline = true;
            } else if (xml.name() == QLatin1String("f")) {
                xml.skipCurrentElement();
            }
        }
        const QString text = cellText(type, style, value, haveInline ? inlineText : QString());
        cell.hasValue = !text.isEmpty();
        cell.text = text.trimmed();
        return cell;
    }

    QString cellText(const QString &type, int style, const QString &value, const QString &inlineText) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= m_shared.size())
                damaged(QStringLiteral("ссылка на строку %1").arg(value.left(20)));
            return m_shared.value(index, 0);
        }
        if (type == QLatin1String("inlineStr"))
            return decodeXlsxText(inlineText.isNull() ? value : inlineText);
        if (type == QLatin1String("str"))
            return decodeXlsxText(value);
        if (type == QLatin1String("e"))
            return value;
        if (type == QLatin1String("b"))
            return value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true")
                ? QStringLiteral("true")
                : QStringLiteral("false");
        if (type == QLatin1String("d"))
            return value.trimmed().left(10);
        if (value.isEmpty())
            return decodeXlsxText(inlineText);
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            return value;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            return serialDate(number, m_date1904);
        return exchangeNumber(number);
    }

    void finishRow(qint64 rowNumber, const QList<Cell> &cells)
    {
        if (rowNumber == 1) {
            // The later of two equal names counts: its position replaces the earlier one's.
            for (const Cell &cell : cells) {
                if (cell.text.isEmpty())
                    continue;
                const qsizetype existing = m_columns.indexOf(cell.text);
                if (existing >= 0) {
                    m_positions[existing] = cell.column;
                } else {
                    m_columns.append(cell.text);
                    m_positions.append(cell.column);
                }
            }
            for (qsizetype i = 0; i < m_positions.size(); ++i)
                m_slotOf.insert(m_positions.at(i), i);
            return;
        }
        if (rowNumber < 1)
            return;
        // A row of blank cells is a record of empty values, as a CSV line of blanks is; only a row whose
        // cells hold nothing at all (formatting alone, an empty text) is none.
        bool any = false;
        for (const Cell &cell : cells)
            any = any || cell.hasValue;
        if (!any)
            return;
        QStringList values(m_columns.size());
        for (const Cell &cell : cells) {
            const auto it = m_slotOf.constFind(cell.column);
            if (it != m_slotOf.cend())
                values[it.value()] = cell.text;
        }
        m_rows.append(values);
        // Shared strings repeat for free in the file but not in the table: the texts a workbook
        // expands to are held to the same limit as its parts.
        if (m_rows.textBytes() > kMaxXlsxUnpackedBytes)
            throw ExchangeError(texts::errors::xlsxTooLarge());
    }

    const ImportRows &m_shared;
    const QList<bool> &m_dateStyles;
    bool m_date1904;
    int m_lastColumn = -1;
    QStringList m_columns;
    QList<int> m_positions;
    QHash<int, qsizetype> m_slotOf;
    ImportRows m_rows;
};

} // namespace

ImportTable readXlsx(const QByteArray &bytes)
{
    if (bytes.size() > kMaxImportFileBytes)
        throw ExchangeError(texts::errors::importFileTooLarge(bytes.size(), kMaxImportFileBytes));
    Archive archive(bytes);
    const Workbook book = readWorkbook(archive);
    const ImportRows shared = readSharedStrings(archive, book.sharedStringsPath);
    const QList<bool> dateStyles = readDateStyles(archive, book.stylesPath);
    SheetReader sheet(shared, dateStyles, book.date1904);
    readPart(archive, book.sheetPath, [&](QXmlStreamReader &xml) { sheet.read(xml); });
    return std::move(sheet).table();
}
