// The CSV writer and reader of the catalogue exchange, byte for byte.
#include "core/exchange/csv_reader.h"
#include "core/exchange/csv_writer.h"
#include "core/exchange/exchange_error.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Rows = QList<QStringList>;

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row, so a new case normally needs only a new row. The column names are looked up as strings by
// QFETCH and must match exactly.
class TestCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("price") << 350.5 << u"350.5"_s;
        QTest::newRow("whole") << 12.0 << u"12"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
        // Negative zero compares equal to zero but carries a sign bit that number formatting can
        // show; the text must be a bare 0.
        QTest::newRow("negative zero") << -0.0 << u"0"_s;
        QTest::newRow("kilograms") << 2.5 << u"2.5"_s;
        QTest::newRow("minus three") << -3.0 << u"-3"_s;
        QTest::newRow("kopeck") << 0.01 << u"0.01"_s;
        // Thirteen digits must come out in full. A format limited to six significant digits would
        // give 4.607e+12 and lose the code.
        QTest::newRow("barcode") << 4607001234567.0 << u"4607001234567"_s;
        QTest::newRow("large") << 1e21 << u"1000000000000000000000"_s;
        // Sixteen digits are the shortest text that reads back as the same double; a seventeenth
        // would add only noise.
        QTest::newRow("third") << 1.0 / 3 << u"0.3333333333333333"_s;
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(exchangeNumber(value), text);
    }

    void writerQuoting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"Война и мир"_s << u"Война и мир"_s;
        QTest::newRow("semicolon") << u"А;Б"_s << u"\"А;Б\""_s;
        QTest::newRow("leading space") << u" Начало"_s << u"\" Начало\""_s;
        QTest::newRow("trailing space") << u"Конец "_s << u"\"Конец \""_s;
        QTest::newRow("inner space") << u"а б"_s << u"а б"_s;
        // The inner quotes are doubled and the field is then wrapped, so the two quotes of the
        // value become six in the file.
        QTest::newRow("quote") << u"Книга \"Ы\""_s << u"\"Книга \"\"Ы\"\"\""_s;
        QTest::newRow("CR") << u"a\rb"_s << u"\"a\rb\""_s;
        QTest::newRow("LF") << u"a\nb"_s << u"\"a\nb\""_s;
        QTest::newRow("BOM inside") << u"a\uFEFFb"_s << u"\"a\uFEFFb\""_s;
        QTest::newRow("comma stays bare") << u"a,b"_s << u"a,b"_s;
        QTest::newRow("tab stays bare") << u"a\tb"_s << u"a\tb"_s;
        // Only a space at an edge calls for quotes; a tab there does not.
        QTest::newRow("leading tab stays bare") << u"\ta"_s << u"\ta"_s;
        // An empty value writes nothing at all, not a pair of quotes, so this file ends right
        // after the header's line break.
        QTest::newRow("empty") << QString() << QString();
    }
    void writerQuoting()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        // One column and one row keep the expected bytes simple: the mark, h, CR LF, then the
        // value as the writer chose to write it.
        const QByteArray bytes = writeCsv({ u"h"_s }, { { value } });
        QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF") + (u"h\r\n"_s + written).toUtf8());
    }

    void writerBytes()
    {
        const QByteArray bytes = writeCsv({ u"Название"_s, u"Цена"_s, u"Остаток"_s },
            { { u"Б"_s, 350.5, -2.0 }, { u"В"_s, 12.0, QVariant() } });
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // mid(3) steps over the three bytes of the mark. The invalid QVariant becomes an empty
        // last field, which is why the text ends in a semicolon.
        QCOMPARE(bytes.mid(3), u"Название;Цена;Остаток\r\nБ;350.5;-2\r\nВ;12;"_s.toUtf8());
        // CR LF stands between records and does not close the last one.
        QVERIFY(!bytes.endsWith('\n'));
    }

    // Without rows the header is left out too, so the result is three bytes long.
    void emptyGivesTheMarkAlone() { QCOMPARE(writeCsv({ u"Название"_s }, {}), QByteArray("\xEF\xBB\xBF")); }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<Rows>("rows");

        // This is the form writeCsv produces. The leading mark must not end up in the first
        // column's name.
        QTest::newRow("export form") << u"\uFEFFНазвание;Цена\r\nА;350.5\r\nБ;12"_s.toUtf8() << u";"_s
                                     << QStringList { u"Название"_s, u"Цена"_s }
                                     << Rows { { u"А"_s, u"350.5"_s }, { u"Б"_s, u"12"_s } };
        // The line break after the last record adds no empty row.
        QTest::newRow("comma, LF") << "a,b\n1,2\n3,4\n"_ba << u","_s << QStringList { u"a"_s, u"b"_s }
                                   << Rows { { u"1"_s, u"2"_s }, { u"3"_s, u"4"_s } };
        QTest::newRow("tab, CR") << "a\tb\r1\t2"_ba << u"\t"_s << QStringList { u"a"_s, u"b"_s }
                                 << Rows { { u"1"_s, u"2"_s } };
        QTest::newRow("pipe") << "a|b\n1|2"_ba << u"|"_s << QStringList { u"a"_s, u"b"_s }
                              << Rows { { u"1"_s, u"2"_s } };
        // The literal is cut after each \x1e because a hex escape takes every hex digit that
        // follows: \x1eb would be read as one escape. The pieces are joined only after the escapes
        // are resolved.
        QTest::newRow("record separator")
            << "a\x1e"
               "b\n1\x1e"
               "2"_ba
            << u"\x1e"_s << QStringList { u"a"_s, u"b"_s } << Rows { { u"1"_s, u"2"_s } };
        QTest::newRow("single column falls back to comma")
            << "Название\nА\nБ"_ba << u","_s << QStringList { u"Название"_s }
            << Rows { { u"А"_s }, { u"Б"_s } };
        // "," gives 2, 2, 4 fields (varies by 2), ";" 2, 2, 2: the steadier one wins.
        QTest::newRow("least variation wins")
            << "a,b;c\n1,2;3\n4;5,6,7"_ba << u";"_s << QStringList { u"a,b"_s, u"c"_s }
            << Rows { { u"1,2"_s, u"3"_s }, { u"4"_s, u"5,6,7"_s } };
        // Both give 2 fields on each line: the tie goes to the earlier candidate.
        QTest::newRow("tie goes to the earlier candidate")
            << "a,b;c\n1;2,3"_ba << u","_s << QStringList { u"a"_s, u"b;c"_s }
            << Rows { { u"1;2"_s, u"3"_s } };
        // Equal variation (0); ";" averages 3 fields, "," 2: the higher average wins.
        QTest::newRow("tie goes to the higher average")
            << "a;b;c,d\n1;2;3,4"_ba << u";"_s << QStringList { u"a"_s, u"b"_s, u"c,d"_s }
            << Rows { { u"1"_s, u"2"_s, u"3,4"_s } };
        // Inside quotes the semicolon and the CR LF belong to the value, and a doubled quote
        // stands for one, so two records span three physical lines.
        QTest::newRow("quoted delimiter, break and quote")
            << "a;b\r\n\"x;y\";\"line1\r\nline2 \"\"q\"\"\"\r\nz;w"_ba << u";"_s
            << QStringList { u"a"_s, u"b"_s }
            << Rows { { u"x;y"_s, u"line1\r\nline2 \"q\""_s }, { u"z"_s, u"w"_s } };
        // The tab gives 2 and 1 fields while the semicolon gives 2 and 2, so the tab is not taken
        // as delimiter and is trimmed off the header name.
        QTest::newRow("header trimmed, values kept")
            << " a ;\tb\n 1 ; 2 "_ba << u";"_s << QStringList { u"a"_s, u"b"_s }
            << Rows { { u" 1 "_s, u" 2 "_s } };
        QTest::newRow("empty lines skipped, delimiters only kept")
            << "a;b\n\n1;2\n;\n\n"_ba << u";"_s << QStringList { u"a"_s, u"b"_s }
            << Rows { { u"1"_s, u"2"_s }, { u""_s, u""_s } };
        // Missing cells are left off the row, not filled with empty strings, so a row can be
        // shorter than the columns.
        QTest::newRow("short line lacks the last columns, extra fields ignored")
            << "a;b;c\n1\n1;2;3;4"_ba << u";"_s << QStringList { u"a"_s, u"b"_s, u"c"_s }
            << Rows { { u"1"_s }, { u"1"_s, u"2"_s, u"3"_s } };
        // The third header equals the first once trimmed. Its whole column goes, so the 3 is
        // absent from the row.
        QTest::newRow("first of two equal headers wins")
            << "a;b; a\n1;2;3"_ba << u";"_s << QStringList { u"a"_s, u"b"_s } << Rows { { u"1"_s, u"2"_s } };
        // \xC3 opens a two-byte sequence, but the bracket cannot continue it. Only the first byte
        // is replaced and the bracket survives.
        QTest::newRow("invalid UTF-8 becomes the replacement character")
            << "a;b\n\xC3(;x"_ba << u";"_s << QStringList { u"a"_s, u"b"_s }
            << Rows { { u"\uFFFD("_s, u"x"_s } };
        QTest::newRow("Windows-1251")
            << "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5;\xD6\xE5\xED\xE0\r\n\xB8\xEB\xEA\xE0;1"_ba << u";"_s
            << QStringList { u"Название"_s, u"Цена"_s } << Rows { { u"ёлка"_s, u"1"_s } };
        const QString utf16Text = u"a\tb\r\n1\t2"_s;
        // The mark FF FE announces little-endian text, while utf16() yields the machine's own
        // order, so this row presumes a little-endian host. The byte length is given because half
        // of these bytes are zero.
        QTest::newRow("UTF-16 with its mark")
            << QByteArray("\xFF\xFE", 2)
                + QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), 2 * utf16Text.size())
            << u"\t"_s << QStringList { u"a"_s, u"b"_s } << Rows { { u"1"_s, u"2"_s } };
        // With no closing quote the field runs to the end of the input, line break and semicolon
        // included.
        QTest::newRow("unterminated quote takes the rest")
            << "a;b\n1;\"open\n2;3"_ba << u";"_s << QStringList { u"a"_s, u"b"_s }
            << Rows { { u"1"_s, u"open\n2;3"_s } };
        QTest::newRow("only the mark") << "\xEF\xBB\xBF"_ba << u","_s << QStringList {} << Rows {};
    }
    void reader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, columns);
        QFETCH(Rows, rows);
        const ImportTable table = readCsv(bytes);
        QCOMPARE(table.delimiter, delimiter);
        QCOMPARE(table.columns, columns);
        QCOMPARE(table.rows, rows);
    }

    void encodingIsReported()
    {
        QCOMPARE(readCsv("a;b\n1;2"_ba).encoding, u"UTF-8"_s);
        QCOMPARE(readCsv("\xCD\xE0;b\n1;2"_ba).encoding, u"Windows-1251"_s);
        // Latin-1 accents are no Cyrillic: they stay UTF-8 with replacement characters.
        QCOMPARE(readCsv("caf\xE9;b\n1;2"_ba).encoding, u"UTF-8"_s);
    }

    void recordsLackMissingColumns()
    {
        const ImportTable table = readCsv("a;b;c\n1;2\n1;2;3"_ba);
        const QMap<QString, QString> record = table.record(0);
        QCOMPARE(record.value(u"b"_s), u"2"_s);
        // A missing cell has no key at all. value() would return an empty string for it, the same
        // as for an empty cell, so contains() is what tells them apart.
        QVERIFY(!record.contains(u"c"_s));
        QCOMPARE(table.record(1).value(u"c"_s), u"3"_s);
    }

    void roundTrip()
    {
        const QStringList header { u"Название"_s, u"Цена"_s };
        // The first text has a space at the edge, the delimiter, quotes and a line break together.
        // The second begins with the mark character, which must survive as data.
        const QList<QVariantList> rows { { u" ;\"хитрое\"\r\n;"_s, 350.5 }, { u"\uFEFFметка"_s, 0.0 } };
        const ImportTable table = readCsv(writeCsv(header, rows));
        QCOMPARE(table.columns, header);
        // Numbers come back as text. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(table.rows, (Rows { { u" ;\"хитрое\"\r\n;"_s, u"350.5"_s }, { u"\uFEFFметка"_s, u"0"_s } }));
    }

    void hostileFilesFailCleanly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("start");
        // The length is explicit because the data contains zero bytes, at which the constructor
        // would otherwise stop.
        QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("binary") << png << u"Файл не похож на таблицу CSV"_s;
        QTest::newRow("100 MB") << QByteArray(qsizetype(100) * 1024 * 1024, 'a') << u"Файл слишком большой"_s;
    }
    void hostileFilesFailCleanly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, start);
        try {
            readCsv(bytes);
            // Reached only when readCsv returns normally. An exception of another type passes the
            // catch below and fails the test as well.
            QFAIL("the read should have failed");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().startsWith(start), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
