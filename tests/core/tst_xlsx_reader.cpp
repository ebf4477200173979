// The workbook reader, on files written by openpyxl and by hand as other programs write them.
#include "core/base/texts.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_reader.h"
#include "core/exchange/xlsx_text.h"
#include "core/exchange/xlsx_writer.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using Rows = QList<QStringList>;

namespace {

// Has the Python script write the workbook of one kind and returns its bytes. The folder is
// static, so a kind asked for twice, as "openpyxl" is, is written once and then read from disk.
// Callers own the returned array and may cut or damage it. Failures end in qFatal, because QVERIFY
// cannot be used in a function that returns a value.
QByteArray workbook(const QString &kind)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(kind + u".xlsx"_s);
    if (!QFile::exists(path)) {
        QProcess python;
        // The system interpreter: that is where Debian's python3-openpyxl is installed.
        python.start(u"/usr/bin/python3"_s, { QStringLiteral(QELBO_MAKE_WORKBOOKS), kind, path });
        // waitForFinished also returns false when the interpreter cannot be started, so the exit
        // code is looked at only after a finished run.
        if (!python.waitForFinished(120000) || python.exitCode() != 0)
            qFatal(
                "workbook %s not written: %s", qPrintable(kind), python.readAllStandardError().constData());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("workbook %s not readable", qPrintable(kind));
    return file.readAll();
}

// A ZIP archive that holds no workbook (a text document's part), as a renamed .docx would be.
QByteArray foreignArchive()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"foreign.zip"_s);
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
        { u"-c"_s,
            u"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').writestr('word/document.xml', '<w/>')"_s,
            path });
    QFile file(path);
    // The order of the conditions matters: the file is opened only once the script has ended with
    // success, never while the archive is still being written.
    if (!python.waitForFinished(60000) || python.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        qFatal("foreign archive not written");
    return file.readAll();
}

} // namespace

class TestXlsxReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openpyxlBook()
    {
        const ImportTable table = readXlsx(workbook(u"openpyxl"_s));
        QCOMPARE(table.format, u"XLSX"_s);
        // The padded header matches; of the two "Название" the later column counts; a blank name is
        // not read; the second sheet is not read.
        QCOMPARE(table.columns,
            (QStringList { u"Название"_s, u"Штрихкод"_s, u"Цена"_s, u"Флаг"_s, u"Ссылка"_s, u"Дата"_s,
                u"Остаток"_s, u"Ошибка"_s }));
        // Each row has eight cells, one per column, whatever the sheet left out: the last book has
        // only a title and seven empty strings. All values arrive as text: numbers with a dot,
        // booleans as "true" or "false", the date in ISO form, and the barcode with its leading
        // zeros.
        QCOMPARE(table.rows,
            (Rows {
                { u"Война и мир"_s, u"4607001234567"_s, u"350.5"_s, u"true"_s, u"Сайт"_s, u"2024-03-05"_s,
                    u"5"_s, u"#N/A"_s },
                { u"Анна Каренина"_s, u"0012345678905"_s, u"12"_s, u"false"_s, u""_s, u""_s, u"-2"_s, u""_s },
                { u"С пробелами"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s },
            }));
    }

    void handWrittenCells_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");
        // Day numbers of the 1900 system are counted from 30 December 1899, because that system
        // includes a 29 February 1900 that never was. Day 45356 is therefore 2024-03-05. In the
        // 1904 system day 0 is 1 January 1904, and the same number gives 2028-03-06.
        QTest::newRow("1900 dates") << u"cells"_s << QDate(1899, 12, 30).addDays(45356).toString(Qt::ISODate)
                                    << QDate(1899, 12, 30).addDays(45356).toString(Qt::ISODate);
        QTest::newRow("1904 dates") << u"cells1904"_s
                                    << QDate(1904, 1, 1).addDays(45356).toString(Qt::ISODate)
                                    << QDate(1904, 1, 1).addDays(45356).toString(Qt::ISODate);
    }
    void handWrittenCells()
    {
        QFETCH(QString, kind);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        const ImportTable table = readXlsx(workbook(kind));
        // The workbook lists "Данные" first although its file is the second sheet.
        QCOMPARE(table.columns, (QStringList { u"Название"_s, u"Значение"_s, u"Вид"_s }));
        // Error cells come through as their text, "#DIV/0!", instead of failing the read. The date
        // row uses all three columns for values, so its last cell is a number and not a label.
        QCOMPARE(table.rows,
            (Rows {
                { u"Жирное и обычное"_s, u"встроенный"_s, u"inline"_s },
                { u"ab"_s, u"2"_s, u"formula"_s },
                { u"#DIV/0!"_s, u"false"_s, u"error"_s },
                { date, dateTime, u"3.5"_s },
                { u"без ссылок"_s, u"0.1"_s, u"refs"_s },
            }));
        // Checks the expected values themselves: the two epochs lie 1462 days apart, so one day
        // number must land in 2024 for one workbook and in 2028 for the other.
        QCOMPARE(date.left(4), kind == u"cells"_s ? u"2024"_s : u"2028"_s);
    }

    void largeWorkbookReadsWhole()
    {
        // Large enough that the sheet arrives through the archive in many pieces.
        QTemporaryDir dir;
        // The empty second member leaves the column widths unset; the first row is the header,
        // which is why the read gives 20000 rows and not 20001.
        XlsxSheet sheet { u"Товары"_s, {}, { { u"Название"_s, u"Штрихкод"_s, u"Цена"_s } } };
        // The last i is 19999, which gives barcode 4600000019999 and price 150.5 + 19999 =
        // 20149.5. The barcode base needs the LL suffix, as it does not fit in 32 bits.
        for (int i = 0; i < 20000; ++i)
            sheet.rows.append(
                { u"Книга номер %1"_s.arg(i), QString::number(4600000000000LL + i), 150.5 + i });
        const QString path = dir.filePath(u"big.xlsx"_s);
        writeXlsx(path, { sheet });
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ImportTable table = readXlsx(file.readAll());
        QCOMPARE(table.rows.size(), 20000);
        QCOMPARE(
            table.rows.last(), (QStringList { u"Книга номер 19999"_s, u"4600000019999"_s, u"20149.5"_s }));
    }

    // What other programs write: "_xHHHH_" in either case of hex stands for its character, "_x005F_"
    // for an underscore; anything else that merely looks like one stays as it is.
    void escapesDecode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("CR") << u"Строка1_x000D_Строка2"_s << u"Строка1\rСтрока2"_s;
        // Two escapes side by side each need their own closing underscore, hence the double one in
        // the middle.
        QTest::newRow("lower-case hex") << u"a_x000d__x000a_b"_s << u"a\r\nb"_s;
        // Decoding makes a single pass: "_x005F_" gives "_", and the "x0041_" after it is copied
        // as it stands. Scanning the result again would wrongly turn it into "A".
        QTest::newRow("escaped literal") << u"_x005F_x0041_"_s << u"_x0041_"_s;
        QTest::newRow("too short") << u"_x41_"_s << u"_x41_"_s;
        QTest::newRow("not hex") << u"_x00G1_"_s << u"_x00G1_"_s;
        QTest::newRow("unclosed") << u"_x0041"_s << u"_x0041"_s;
    }
    void escapesDecode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(decodeXlsxText(stored), text);
    }

    void escapesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // The hard cases are candidates that share an underscore ("_x0041_x0042_"), extra
        // underscores around one, and beginnings that never close.
        for (const QString &text : { u"_x000D_"_s, u"_x005F_"_s, u"a_x0041_x0042_b"_s, u"__x0041__"_s,
                 u"_x0041_x"_s, u"без подчёркиваний"_s, u"_x"_s, u"\r\n\t"_s })
            QTest::newRow(qPrintable(text)) << text;
    }
    void escapesRoundTrip()
    {
        QFETCH(QString, text);
        // Only the pair is checked: decoding must undo escaping, whatever the escaped form looks
        // like.
        QCOMPARE(decodeXlsxText(escapeXlsxText(text)), text);
    }

    // Each failure has a sentence that says what to do; libzip's and the XML reader's own words (in
    // English) never reach the screen.
    void hostileFilesFailCleanly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString notZip = texts::errors::xlsxNotZip();
        const QString tooLarge = texts::errors::xlsxTooLarge();
        // The right opening signature alone must not pass for an archive.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 this is no archive at all") << notZip;
        QTest::newRow("empty") << QByteArray() << notZip;
        QTest::newRow("CSV text") << "Название;Цена\r\nА;1"_ba << notZip;
        QByteArray truncated = workbook(u"openpyxl"_s);
        // A ZIP file keeps its central directory at the end, so the first half alone is no longer
        // recognised as an archive.
        truncated.truncate(truncated.size() / 2);
        QTest::newRow("truncated") << truncated << notZip;
        QByteArray flipped = workbook(u"openpyxl"_s);
        // Changes every 97th byte from offset 200 up to the middle. The directory at the end stays
        // whole, so the archive still opens and the damage shows only when its contents are read,
        // which has a message of its own.
        for (qsizetype i = 200; i < flipped.size() / 2; i += 97)
            flipped[i] = char(flipped.at(i) ^ 0x5A);
        QTest::newRow("damaged inside") << flipped << texts::errors::xlsxArchiveBroken();
        QTest::newRow("zip bomb") << workbook(u"bomb"_s) << tooLarge;
        QTest::newRow("packed too tightly") << workbook(u"dense"_s) << tooLarge;
        QTest::newRow("malformed XML")
            << workbook(u"malformed"_s) << texts::errors::xlsxPartBroken(u"xl/worksheets/sheet1.xml"_s, 1);
        QTest::newRow("an archive of something else") << foreignArchive() << texts::errors::xlsxNotWorkbook();
        QTest::newRow("no worksheet") << workbook(u"nosheet"_s) << texts::errors::xlsxNoSheet();
        QTest::newRow("shared string out of range")
            << workbook(u"badstring"_s) << texts::errors::xlsxDamaged(u"ссылка на строку 7"_s);
        QTest::newRow("rows out of order")
            << workbook(u"unordered"_s) << texts::errors::xlsxDamaged(u"строка 1 не по порядку"_s);
    }
    void hostileFilesFailCleanly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            readXlsx(bytes);
            QFAIL("the read should have failed");
        } catch (const ExchangeError &e) {
            QCOMPARE(e.message(), message);
            // The message already equals the expected text here, so this checks the application's
            // own sentences for English words. The search is case-sensitive, hence both "zip" and
            // "Zip".
            for (const char *english : { "zip", "Zip", "archive", "error", "Premature", "Not " })
                QVERIFY2(!e.message().contains(QLatin1String(english)), qPrintable(e.message()));
        }
    }
};

// Nothing here needs a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsx_reader.moc"
