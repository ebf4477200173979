// Export and import of the catalogue on a real database file, with files read back and written by
// openpyxl as another program would.
#include "support/repository_fixture.h"
#include "support/test_engine.h"

#include "core/exchange/catalogue_exchange.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_reader.h"
#include "core/exchange/xlsx_writer.h"
#include "core/storage/stock_documents.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs a script with args as sys.argv[1] and on, and returns what it printed. A failure or a
// timeout of 60 seconds only logs a warning; the caller's comparison of the output then fails.
QString runPython(const QString &script, const QStringList &args)
{
    QProcess python;
    python.start(u"/usr/bin/python3"_s, QStringList { u"-c"_s, script } + args);
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// A file that cannot be opened gives empty bytes, so the comparison that follows reports it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the text through the real CSV reader, so delimiters, quotes and headers are handled as in
// a file.
ImportTable csvTable(const QString &text)
{
    return readCsv(text.toUtf8());
}

} // namespace

// Most tests store products, export them or write a file by hand, read it into an ImportTable and
// then preview or import that table. init() and cleanup() give every test and every data row a new
// database in f. Tests that move data between installations replace f halfway: the exported file
// survives, while ids from the old database lose their meaning. Where a write must fail or run
// slowly, a trigger inside the database does it, so the import code itself runs unchanged.
class TestCatalogueExchange : public QObject {
    Q_OBJECT

    std::unique_ptr<RepositoryFixture> f;
    // Lives as long as the test object, so files stay from one test to the next and are
    // overwritten when a name is used again.
    QTemporaryDir m_dir;
    // Id of the owner inserted by init(). It is valid only in that database, so imports into a
    // replaced f pass std::nullopt.
    qint64 m_user = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Saves one product with the given variants and returns its id. After the leading 0 a variant
    // lists name, article number, barcode, purchase price and sale price, both prices in kopecks.
    qint64 addVariants(const QString &title, const QList<VariantRecord> &variants, const QString &author = {})
    {
        ProductRecord p;
        p.title = title;
        p.author = author;
        p.variants = variants;
        return saveProduct(*f->db, p);
    }

    // Reads the first column of the first row, so the query must return a row, as COUNT and MAX
    // without grouping do.
    qint64 scalar(const QString &sql, const Params &params = {})
    {
        return f->db->select(sql, params).first().at(0).toLongLong();
    }

    // The product titled "Плохой" is refused by the engine itself, as a failing write would be.
    void refuseBadTitle()
    {
        // Two spellings of one trigger, the first for SQLite and the second for PostgreSQL, where
        // a trigger needs a function of its own.
        testEngine::executeOwn(*f->db,
            u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON products WHEN NEW.title = 'Плохой' "
            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s,
            u"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.title = 'Плохой' THEN RAISE EXCEPTION 'refused by test'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER refuse BEFORE INSERT ON products FOR EACH ROW EXECUTE FUNCTION refuse()"_s);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each of its data rows.
    void init()
    {
        f = std::make_unique<RepositoryFixture>();
        m_user = f->db
                     ->execute(u"INSERT INTO users (email, display_name, role) VALUES (?, ?, 'owner')"_s,
                         { u"anna@lavka.ru"_s, u"Анна"_s })
                     .lastInsertId;
    }
    // Runs after a failed test too, so the database is closed before the next one is made.
    void cleanup() { f.reset(); }

    void exportRowsPerVariant()
    {
        // The title sorts after the one saved next, so the order of rows below cannot come from
        // the order of saving.
        const qint64 id = addVariants(u"Книга"_s,
            { { 0, u"A"_s, u"SKU-A"_s, u"111"_s, 20000, 35050 }, { 0, u"B"_s, {}, {}, 0, 1200 } },
            u"Автор"_s);
        addVariants(u"Альбом"_s, { { 0, u"Основной"_s, {}, u"0042"_s, 100, 200 } });
        postImportStock(*f->db, f->variantIds(id).at(0), 2.5, std::nullopt);
        postImportStock(*f->db, f->variantIds(id).at(1), -3, std::nullopt);

        const QList<QVariantList> rows = exportRows(*f->db);
        // Rows stand for variants, not products: two for the book and one for the album.
        QCOMPARE(rows.size(), 3);
        // By title in byte order: Latin-free Cyrillic "Альбом" before "Книга".
        QCOMPARE(rows.at(0),
            (QVariantList { u"Альбом"_s, u""_s, u""_s, u""_s, u""_s, u"0042"_s, u""_s, 1.0, 2.0, 0.0, 0.0 }));
        // Kopecks become roubles in the file: 20000 is 200 and 35050 is 350.5.
        QCOMPARE(rows.at(1),
            (QVariantList { u"Книга"_s, u"A"_s, u"Автор"_s, u""_s, u""_s, u"111"_s, u"SKU-A"_s, 200.0, 350.5,
                2.5, 0.0 }));
        QCOMPARE(rows.at(2).at(1), QVariant(u"B"_s));
        // A negative stock is exported as it is and not raised to zero.
        QCOMPARE(rows.at(2).at(9), QVariant(-3.0));

        exportCsv(*f->db, path(u"products.csv"_s));
        const QByteArray csv = readAll(path(u"products.csv"_s));
        // The byte order mark lets spreadsheet programs recognise the file as UTF-8.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // Line breaks stand between rows and not after the last one, so the split below gives four
        // parts and no empty fifth.
        QVERIFY(!csv.endsWith("\r\n"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0),
            u"Название;Вариант;Автор;Издательство;Категория;Штрихкод;Артикул;Закупочная цена;Цена продажи;"
            "Остаток;Мин. остаток"_s);
        // The variant name of a product with a single variant is left empty, although it was
        // stored. The barcode keeps its leading zeros, and whole prices carry no decimals.
        QCOMPARE(lines.at(1), u"Альбом;;;;;0042;;1;2;0;0"_s);
        QCOMPARE(lines.at(2), u"Книга;A;Автор;;;111;SKU-A;200;350.5;2.5;0"_s);
        QCOMPARE(lines.at(3), u"Книга;B;Автор;;;;;0;12;-3;0"_s);
    }

    void titlesAreQuoted_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::newRow("semicolon") << u"Раз;два"_s << u"\"Раз;два\""_s;
        // Without the quotes a reader that trims fields would lose the space.
        QTest::newRow("leading space") << u" Пробел"_s << u"\" Пробел\""_s;
        // A quote inside a field is doubled, and the field as a whole is quoted.
        QTest::newRow("quote") << u"Книга \"Ы\""_s << u"\"Книга \"\"Ы\"\"\""_s;
    }
    void titlesAreQuoted()
    {
        QFETCH(QString, title);
        QFETCH(QString, field);
        // Saved titles are trimmed, so the leading space comes in through the database directly.
        const qint64 id = addVariants(u"x"_s, { { 0, {}, {}, {}, 0, 0 } });
        f->db->execute(u"UPDATE products SET title = ? WHERE id = ?"_s, { title, id });
        exportCsv(*f->db, path(u"q.csv"_s));
        const QString text = QString::fromUtf8(readAll(path(u"q.csv"_s)).mid(3));
        // Eleven columns: the title, six empty texts, then two prices, the stock and the minimum
        // stock as 0. Part 0 is the header line.
        QCOMPARE(text.split(u"\r\n"_s).at(1), field + u";;;;;;;0;0;0;0"_s);
        // And it comes back as it was.
        QCOMPARE(readCsv(readAll(path(u"q.csv"_s))).rows.at(0).at(0), title);
    }

    void emptyCatalogue()
    {
        exportCsv(*f->db, path(u"products.csv"_s));
        // With no products the CSV file holds the byte order mark alone, without a header line.
        QCOMPARE(readAll(path(u"products.csv"_s)), QByteArray("\xEF\xBB\xBF"));
        exportXlsx(*f->db, path(u"products.xlsx"_s));
        const QString out
            = runPython(u"import openpyxl,sys\n"
                        "wb=openpyxl.load_workbook(sys.argv[1])\n"
                        "print(wb.sheetnames)\n"
                        "for r in wb.active.iter_rows(values_only=True): print(len(r), r[0], r[10])\n"_s,
                { path(u"products.xlsx"_s) });
        // The workbook differs from the CSV file here: its sheet keeps the row of eleven headings.
        QCOMPARE(out, u"['Товары']\n11 Название Мин. остаток\n"_s);
    }

    void xlsxExportReadByOpenpyxl()
    {
        addVariants(u"Книга"_s,
            { { 0, u"A"_s, u"SKU"_s, u"0012345678905"_s, 20000, 35050 }, { 0, u"B"_s, {}, {}, 0, 1200 } });
        exportXlsx(*f->db, path(u"products.xlsx"_s));
        // Prints sheet size, column widths, the data rows, and the types of F2 (barcode) and I2
        // (sale price). Widths are rounded so that a fraction in the stored value does not matter.
        const QString out = runPython(
            u"import openpyxl,sys\n"
            "wb=openpyxl.load_workbook(sys.argv[1])\n"
            "ws=wb.worksheets[0]\n"
            "print(wb.sheetnames, ws.max_row, ws.max_column)\n"
            "print(round(ws.column_dimensions['A'].width), round(ws.column_dimensions['B'].width),"
            " round(ws.column_dimensions['K'].width))\n"
            "for r in ws.iter_rows(min_row=2, values_only=True): print(repr(r))\n"
            "print(ws['F2'].data_type, ws['I2'].data_type)\n"_s,
            { path(u"products.xlsx"_s) });
        // The barcode is a text cell (s), which keeps its leading zeros, while the price is a
        // number (n) that can be summed. Empty texts come back as None.
        QCOMPARE(out,
            u"['Товары'] 3 11\n"
            "41 17 17\n"
            "('Книга', 'A', None, None, None, '0012345678905', 'SKU', 200, 350.5, 0, 0)\n"
            "('Книга', 'B', None, None, None, None, None, 0, 12, 0, 0)\n"
            "s n\n"_s);
        // Our reader gives the same texts back.
        const ImportTable table = readXlsx(readAll(path(u"products.xlsx"_s)));
        // The exported headings are the very ones the import looks for, so an exported file can be
        // imported without changes.
        QCOMPARE(table.columns, importColumns());
        QCOMPARE(table.rows.at(0),
            (QStringList { u"Книга"_s, u"A"_s, u""_s, u""_s, u""_s, u"0012345678905"_s, u"SKU"_s, u"200"_s,
                u"350.5"_s, u"0"_s, u"0"_s }));
    }

    // The reader takes a point or a comma, and plain or no-break spaces between groups of digits.
    void prices_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<qint64>("kopecks");
        QTest::newRow("export form") << u"350.5"_s << qint64(35050);
        QTest::newRow("comma") << u"350,50"_s << qint64(35050);
        QTest::newRow("grouped") << u"\"1 350,5\""_s << qint64(135050);
        QTest::newRow("no-break grouped") << u"1\u00A0350,5"_s << qint64(135050);
        // A cell that is not a number gives 0, but the record is still imported.
        QTest::newRow("rouble sign") << u"350 ₽"_s << qint64(0);
        QTest::newRow("empty") << u""_s << qint64(0);
    }
    void prices()
    {
        QFETCH(QString, cell);
        QFETCH(qint64, kopecks);
        // The two price columns stand in the opposite order to the export, so they must be found
        // by heading. The 1 after the cell shows that a quoted value did not shift the columns.
        const ImportTable table
            = csvTable(u"Название;Цена продажи;Закупочная цена\nКнига;"_s + cell + u";1"_s);
        QCOMPARE(importProducts(*f->db, table, m_user), 1);
        const QList<StockRow> rows = listStock(*f->db);
        QCOMPARE(rows.first().sale_price, kopecks);
        QCOMPARE(rows.first().purchase_price, 100);
    }

    void roundTripThroughBothFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << u"products.csv"_s;
        QTest::newRow("xlsx") << u"products.xlsx"_s;
    }
    void roundTripThroughBothFormats()
    {
        QFETCH(QString, name);
        // Made first, because the product refers to the category by id; the file carries its name
        // instead.
        const qint64 category = createCategory(*f->db, u"Проза"_s);
        ProductRecord p;
        p.title = u"Книга"_s;
        p.author = u"Толстой"_s;
        p.publisher = u"Эксмо"_s;
        p.category_id = category;
        p.min_stock = 2.5;
        p.variants = { { 0, u"Твёрдая"_s, u"T-1"_s, u"4607001234567"_s, 20000, 35050 },
            { 0, u"Мягкая"_s, {}, {}, 100, 200 } };
        const qint64 id = saveProduct(*f->db, p);
        // Stock is not a field of the product but the result of movements, so it is posted
        // separately.
        postImportStock(*f->db, f->variantIds(id).at(0), 4, std::nullopt);
        if (name.endsWith(u".csv"_s))
            exportCsv(*f->db, path(name));
        else
            exportXlsx(*f->db, path(name));

        // Into a fresh installation: every row comes back as a one-variant product.
        f = std::make_unique<RepositoryFixture>();
        // The rows of one product are not joined again, hence 2. No user is given, as the new
        // database has none with the old id.
        QCOMPARE(importProducts(*f->db, readImportFile(path(name)), std::nullopt), 2);
        const QList<StockRow> rows = listStock(*f->db);
        QCOMPARE(rows.size(), 2);
        // Picks the row by variant name, so the test does not depend on how variants are ordered.
        const StockRow &hard = rows.at(0).variant_name == u"Твёрдая"_s ? rows.at(0) : rows.at(1);
        QCOMPARE(hard.title, u"Книга"_s);
        QCOMPARE(hard.author, std::optional(u"Толстой"_s));
        QCOMPARE(hard.publisher, std::optional(u"Эксмо"_s));
        // The new database had no categories, so the import created this one from its name.
        QCOMPARE(hard.category, std::optional(u"Проза"_s));
        QCOMPARE(hard.barcode, std::optional(u"4607001234567"_s));
        QCOMPARE(hard.sku, std::optional(u"T-1"_s));
        QCOMPARE(hard.sale_price, 35050);
        QCOMPARE(hard.purchase_price, 20000);
        QCOMPARE(hard.qty, 4.0);
        QCOMPARE(hard.min_stock, 2.5);
        QCOMPARE(hard.variant_count, 1);
        // The unit has no column in the file, so an imported product gets this one.
        QCOMPARE(hard.unit, u"pcs"_s);
    }

    // The barcode is what tells a known product from a new one. A record without a barcode is
    // created again at each import, even when the title is already there.
    void reimportSkipsStoredBarcodes()
    {
        addVariants(u"Со штрихкодом"_s, { { 0, {}, {}, u"111"_s, 0, 0 } });
        addVariants(u"Без штрихкода"_s, { { 0, {}, {}, {}, 0, 0 } });
        exportCsv(*f->db, path(u"products.csv"_s));
        const ImportTable table = readImportFile(path(u"products.csv"_s));
        const ImportPreview preview = previewImport(*f->db, table);
        QCOMPARE(preview.toCreate, 1);
        QCOMPARE(preview.barcodeStored, 1);
        // The import must agree with the preview: one record created, one skipped.
        QCOMPARE(importProducts(*f->db, table, m_user), 1);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM products WHERE title = ?"_s, { u"Без штрихкода"_s }), 2);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM products WHERE title = ?"_s, { u"Со штрихкодом"_s }), 1);
    }

    void delimitersAndHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("created");
        QTest::newRow("semicolon") << u"Название;Штрихкод;Цена продажи\r\nА;1;10,5\r\nБ;2;3"_s.toUtf8()
                                   << qsizetype(2);
        // With a comma as the delimiter, a price with a decimal comma must be quoted to stay one
        // field.
        QTest::newRow("comma") << u"Название,Штрихкод,Цена продажи\nА,1,\"10,5\"\nБ,2,3"_s.toUtf8()
                               << qsizetype(2);
        // Here the comma in 10,5 needs no quotes, since the tab is recognised as the delimiter.
        QTest::newRow("tab") << u"Название\tШтрихкод\tЦена продажи\nА\t1\t10,5\nБ\t2\t3"_s.toUtf8()
                             << qsizetype(2);
        // Without a known title column no record has a title, so nothing is created and no error
        // is raised.
        QTest::newRow("foreign headers") << "Title;Barcode;Price\nA;1;10\nB;2;3"_ba << qsizetype(0);
        // Excel's Russian CSV: read as Windows-1251 rather than imported as nothing.
        QTest::newRow("Windows-1251")
            << "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5;\xD8\xF2\xF0\xE8\xF5\xEA\xEE\xE4\r\n\xC0;1\r\n\xC1;2"_ba
            << qsizetype(2);
    }
    void delimitersAndHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, created);
        QCOMPARE(importProducts(*f->db, readCsv(bytes), m_user), created);
        QCOMPARE(f->count(u"products"_s), created);
        // The row with foreign headings stores nothing, so there is no product to look up.
        if (created > 0) {
            const std::optional<StockRow> a = findByBarcode(*f->db, u"1"_s);
            QVERIFY(a);
            // The title also proves the encoding: in Windows-1251 the byte C0 is this Cyrillic
            // letter.
            QCOMPARE(a->title, u"А"_s);
        }
    }

    void openingStock_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<qint64>("movements");
        QTest::addColumn<double>("qty");
        QTest::newRow("five") << u"5"_s << qint64(1) << 5.0;
        // No stock means no movement at all, so the history does not fill up with zero entries.
        QTest::newRow("zero") << u"0"_s << qint64(0) << 0.0;
        QTest::newRow("empty") << u""_s << qint64(0) << 0.0;
        // A shortage is carried over as a negative movement.
        QTest::newRow("minus two") << u"-2"_s << qint64(1) << -2.0;
        QTest::newRow("fraction") << u"2,5"_s << qint64(1) << 2.5;
    }
    void openingStock()
    {
        QFETCH(QString, cell);
        QFETCH(qint64, movements);
        QFETCH(double, qty);
        QCOMPARE(importProducts(*f->db, csvTable(u"Название;Остаток\nКнига;"_s + cell), m_user), 1);
        QCOMPARE(f->count(u"stock_movements"_s), movements);
        if (movements > 0) {
            const QList<Row> rows
                = f->db->select(u"SELECT delta, kind, note, user_id FROM stock_movements"_s);
            QCOMPARE(rows.first().value(u"delta").toDouble(), qty);
            // The kind stays a receipt for a negative amount too; the note marks where it came
            // from, and the user is the one who ran the import.
            QCOMPARE(rows.first().value(u"kind").toString(), u"receipt"_s);
            QCOMPARE(rows.first().value(u"note").toString(), u"Импорт"_s);
            QCOMPARE(rows.first().value(u"user_id").toLongLong(), m_user);
        }
        QCOMPARE(listStock(*f->db).first().qty, qty);
    }

    void skippedRecords()
    {
        // An archived product still holds its barcode: the import counts 777 as stored, although a
        // lookup by barcode does not find the product.
        const qint64 archived = addVariants(u"В архиве"_s, { { 0, {}, {}, u"777"_s, 0, 0 } });
        archiveProduct(*f->db, archived);
        // Records 1 and 6 are created. Record 2 repeats a barcode of this file, 3 and 4 have no
        // title once blanks are trimmed, and 5 meets the archived barcode.
        const ImportTable table = csvTable(u"Название;Штрихкод;Категория\n"
                                           "Первый;555;Детям\n"
                                           "Второй;555;Детям\n"
                                           ";556;\n"
                                           "  ;557;\n"
                                           "Архивный;777;\n"
                                           "Третий;;  Детям  \n"_s);
        const ImportPreview preview = previewImport(*f->db, table);
        // Each record falls into one group: 2 + 2 + 1 + 1 = 6.
        QCOMPARE(preview.rows, 6);
        QCOMPARE(preview.toCreate, 2);
        QCOMPARE(preview.noTitle, 2);
        QCOMPARE(preview.barcodeStored, 1);
        QCOMPARE(preview.barcodeRepeated, 1);
        QCOMPARE(importProducts(*f->db, table, m_user), 2);
        // Of two records with one barcode the first wins.
        QCOMPARE(findByBarcode(*f->db, u"555"_s)->title, u"Первый"_s);
        QCOMPARE(f->count(u"products"_s), 3); // with the archived one
        // Category names are trimmed before they are compared, so the padded name gives no second
        // category.
        QCOMPARE(f->count(u"categories"_s), 1);
        QCOMPARE(f->count(u"variants"_s), 3);
    }

    void numericBarcodesInXlsx()
    {
        const QString file = path(u"catalogue.xlsx"_s);
        QProcess python;
        // The macro gives Python the script to run, followed by the kind of workbook and the file
        // to write.
        python.start(u"/usr/bin/python3"_s, { QStringLiteral(QELBO_MAKE_WORKBOOKS), u"catalogue"_s, file });
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(importProducts(*f->db, readImportFile(file), m_user), 3);
        // Found by its plain thirteen digits, so the barcode did not pick up an exponent or a
        // decimal part on its way out of the cell.
        const std::optional<StockRow> spruce = findByBarcode(*f->db, u"4607001234567"_s);
        QVERIFY(spruce);
        QCOMPARE(spruce->title, u"Ёлка"_s);
        QCOMPARE(spruce->sale_price, 35050);
        QCOMPARE(spruce->purchase_price, 20000);
        QCOMPARE(spruce->qty, 5.0);
        QCOMPARE(spruce->category, std::optional(u"Детям"_s));
        const std::optional<StockRow> oak = findByBarcode(*f->db, u"4607001234574"_s);
        QCOMPARE(oak->sale_price, 135050);
        QCOMPARE(oak->purchase_price, 10025);
        QCOMPARE(oak->category, std::optional(u"Детям"_s));
        QCOMPARE(f->count(u"categories"_s), 1);
        // Three products but one movement: the others brought no opening stock.
        QCOMPARE(f->count(u"stock_movements"_s), 1);
    }

    void progressAndCancel()
    {
        QString text = u"Название;Штрихкод\n"_s;
        for (int i = 0; i < 3000; ++i)
            text += u"Товар %1;%1\n"_s.arg(i);
        const ImportTable table = csvTable(text);

        QList<qsizetype> seen;
        ImportControl control;
        // The total must be the same in every report; the finished counts are kept to look at the
        // last one.
        control.progress = [&](qsizetype done, qsizetype total) {
            QCOMPARE(total, 3000);
            seen.append(done);
        };
        // A flag that stays false must not stop the import.
        control.cancel = std::make_shared<std::atomic_bool>(false);
        // Cancelled by the first progress report after record 1000.
        ImportControl cancelling;
        cancelling.cancel = std::make_shared<std::atomic_bool>(false);
        qsizetype reportedBeforeCancel = 0;
        // The flag is reached through a shared pointer, so setting it here is seen by the import
        // even if it works on a copy of the control. A report of 0 records does not cancel, as the
        // test needs some work done before the stop.
        cancelling.progress = [&](qsizetype done, qsizetype) {
            reportedBeforeCancel = done;
            if (done >= 1)
                cancelling.cancel->store(true);
        };
        // Slow enough that a report comes in the middle.
        testEngine::executeOwn(*f->db,
            u"CREATE TEMP TRIGGER slow AFTER INSERT ON variants BEGIN "
            "SELECT COUNT(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
            "WHERE x < 2000) SELECT x FROM n); END"_s,
            u"CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM COUNT(*) FROM generate_series(1, 2000); RETURN NEW; END $$; "
            "CREATE TRIGGER slow AFTER INSERT ON variants FOR EACH ROW EXECUTE FUNCTION slow()"_s);
        QVERIFY_THROWS_EXCEPTION(ImportCancelled, importProducts(*f->db, table, m_user, cancelling));
        // Records had been reported as done before the stop, so the zero counts below show that
        // they were taken back.
        QVERIFY(reportedBeforeCancel > 0);
        // A cancelled import leaves nothing behind, unlike one stopped by a database error, which
        // keeps the records before it.
        QCOMPARE(f->count(u"products"_s), 0);
        QCOMPARE(f->count(u"variants"_s), 0);
        QCOMPARE(f->count(u"stock_movements"_s), 0);

        // PostgreSQL needs the table name to drop a trigger, SQLite does not accept one.
        testEngine::executeOwn(*f->db, u"DROP TRIGGER slow"_s, u"DROP TRIGGER slow ON variants"_s);
        // The same table goes in whole. Any record left over from the cancelled run would be
        // skipped by its barcode and lower the count.
        QCOMPARE(importProducts(*f->db, table, m_user, control), 3000);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), 3000);
    }

    void databaseFailureKeepsEarlierRecords()
    {
        // The third record's product cannot be written; a category it brings must go with it.
        refuseBadTitle();
        // Records are counted from 1 without the header line, so the refused title is record 3.
        const ImportTable table = csvTable(u"Название;Штрихкод;Категория;Остаток\n"
                                           "Первый;1;;1\n"
                                           "Второй;2;;2\n"
                                           "Плохой;3;Новая;3\n"
                                           "Четвёртый;4;;4\n"_s);
        try {
            importProducts(*f->db, table, m_user);
            // Reached only when no exception came; QFAIL then ends the test.
            QFAIL("the import should have failed");
        } catch (const DatabaseError &e) {
            // Only the beginning is compared, because the rest of the message comes from the
            // database engine.
            QVERIFY2(e.message().startsWith(u"Импорт остановлен на записи 3 файла, товаров сохранено: 2."_s),
                qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"refused by test"_s), qPrintable(e.message()));
        }
        QCOMPARE(f->count(u"products"_s), 2);
        // The category of record 3 is new. It must be undone together with its product, or an
        // empty category would remain.
        QCOMPARE(f->count(u"categories"_s), 0);
        QCOMPARE(f->count(u"stock_movements"_s), 2);
        // Committed for good: a second connection sees them.
        QVERIFY(findByBarcode(*f->db, u"2"_s));
        // The import ends at the failing record and does not go on with the fourth.
        QVERIFY(!findByBarcode(*f->db, u"4"_s));
    }

    // Records are written many at a time; a failure deep in a file, past the first batches, still stops
    // at its own record with every one before it kept, and a barcode repeated inside one batch is
    // skipped as when the first one is already stored.
    void failureInALaterBatchKeepsEveryEarlierRecord()
    {
        refuseBadTitle();
        QString text = u"Название;Штрихкод;Остаток\n"_s;
        // The stop at record 1300 leaves 1299 before it, and record 5 is skipped for its repeated
        // barcode, which makes 1298 saved.
        for (int i = 1; i <= 1500; ++i) {
            const QString title = i == 1300 ? u"Плохой"_s : u"Книга %1"_s.arg(i);
            // Record 5 repeats the barcode of record 4.
            text += u"%1;%2;1\n"_s.arg(title).arg(i == 5 ? 4 : i);
        }
        try {
            importProducts(*f->db, csvTable(text), m_user);
            QFAIL("the import should have failed");
        } catch (const DatabaseError &e) {
            QVERIFY2(
                e.message().startsWith(u"Импорт остановлен на записи 1300 файла, товаров сохранено: 1298."_s),
                qPrintable(e.message()));
        }
        QCOMPARE(f->count(u"products"_s), 1298);
        // Every saved product has its opening stock of 1, so products and movements were kept or
        // undone together.
        QCOMPARE(f->count(u"stock_movements"_s), 1298);
        // The last record before the failure is there and the first one after it is not.
        QVERIFY(findByBarcode(*f->db, u"1299"_s));
        QVERIFY(!findByBarcode(*f->db, u"1301"_s));
        // The barcode belongs to record 4, which came first; record 5 did not replace it.
        QCOMPARE(findByBarcode(*f->db, u"4"_s)->title, u"Книга 4"_s);
    }

    // Every text a product can hold comes back from either file exactly: a CR, a literal "_xHHHH_",
    // texts a spreadsheet would run as formulas (written with an apostrophe, read without it).
    void textsComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Workbooks write control characters as _xHHHH_, so a text that already looks like that
        // needs its underscore escaped, or reading would turn _x000D_ into a CR. In the same way a
        // leading apostrophe of the text itself must not be mistaken for one added by the export.
        const QList<std::pair<const char *, QString>> texts {
            { "CR", u"Строка1\rСтрока2"_s },
            { "CR LF", u"Строка1\r\nСтрока2"_s },
            { "literal escape", u"Код _x000D_ как есть"_s },
            { "escaped underscore", u"_x005F_"_s },
            { "escapes back to back", u"a_x0041_x0042_b"_s },
            { "formula", u"=СУММ(A1:A3)"_s },
            { "plus", u"+7 900 000-00-00"_s },
            { "minus", u"-10% на всё"_s },
            { "at", u"@магазин"_s },
            { "apostrophe before formula", u"'=уже с апострофом"_s },
            { "two apostrophes", u"''-"_s },
            { "apostrophe alone", u"'Цитата'"_s },
        };
        // Twelve texts in two formats give 24 rows, each with the file name in its tag.
        for (const QString &name : { u"products.csv"_s, u"products.xlsx"_s }) {
            for (const auto &[tag, text] : texts)
                QTest::addRow("%s, %s", qPrintable(name), tag) << name << text;
        }
    }
    void textsComeBackUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const qint64 id = addVariants(u"x"_s, { { 0, {}, {}, {}, 0, 0 } });
        // Written straight to the table, so that saving a product cannot trim or change the text
        // first. The title holds the text in the middle, the author holds it alone, where its
        // first character decides whether it looks like a formula.
        f->db->execute(u"UPDATE products SET title = ?, author = ? WHERE id = ?"_s,
            { u"Книга "_s + text + u" конец"_s, text, id });
        if (name.endsWith(u".csv"_s))
            exportCsv(*f->db, path(name));
        else
            exportXlsx(*f->db, path(name));

        const ImportTable table = readImportFile(path(name));
        // A line break inside a field must not start a new record.
        QCOMPARE(table.rows.size(), 1);
        QCOMPARE(table.rows.at(0).at(0), u"Книга "_s + text + u" конец"_s);
        QCOMPARE(table.rows.at(0).at(2), text);
        f = std::make_unique<RepositoryFixture>();
        // The text must also pass through the import unchanged, not just through the reader.
        QCOMPARE(importProducts(*f->db, table, std::nullopt), 1);
        QCOMPARE(listStock(*f->db).first().author, std::optional(text));
    }

    void csvFieldsThatSpreadsheetsRun_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("line");
        QTest::newRow("formula") << u"=1+2"_s << u"Книга;;'=1+2;;;;;0;0;-3;0"_s;
        QTest::newRow("at") << u"@x"_s << u"Книга;;'@x;;;;;0;0;-3;0"_s;
        // A text that already starts with an apostrophe before a minus gets one more. Reading
        // takes one away, and the text's own apostrophe remains.
        QTest::newRow("apostrophe then minus") << u"'-"_s << u"Книга;;''-;;;;;0;0;-3;0"_s;
        // Ordinary texts get no apostrophe.
        QTest::newRow("plain") << u"Толстой"_s << u"Книга;;Толстой;;;;;0;0;-3;0"_s;
    }
    void csvFieldsThatSpreadsheetsRun()
    {
        QFETCH(QString, author);
        QFETCH(QString, line);
        const qint64 id = addVariants(u"Книга"_s, { { 0, {}, {}, {}, 0, 0 } });
        f->db->execute(u"UPDATE products SET author = ? WHERE id = ?"_s, { author, id });
        // A negative stock is a number: it stays bare.
        postImportStock(*f->db, f->variantIds(id).at(0), -3, std::nullopt);
        exportCsv(*f->db, path(u"products.csv"_s));
        const QString text = QString::fromUtf8(readAll(path(u"products.csv"_s)).mid(3));
        QCOMPARE(text.split(u"\r\n"_s).at(1), line);
    }

    // A text stored before texts had a limit: the workbook keeps what a cell holds and says how many it
    // cut; the CSV file keeps it whole.
    void longTextCutOnlyInWorkbooks()
    {
        // 40000 characters are more than the 32767 an Excel cell can hold.
        const QString longTitle = QString(40000, u'ж');
        const qint64 id = addVariants(u"x"_s, { { 0, {}, {}, {}, 0, 0 } });
        f->db->execute(
            u"UPDATE products SET title = ?, author = ? WHERE id = ?"_s, { longTitle, longTitle, id });
        addVariants(u"Короткий"_s, { { 0, {}, {}, {}, 0, 0 } });

        // The count is of cells, not of products: the title and the author of one product were
        // both cut.
        QCOMPARE(exportXlsx(*f->db, path(u"products.xlsx"_s)), 2);
        const ImportTable book = readImportFile(path(u"products.xlsx"_s));
        QCOMPARE(book.rows.size(), 2);
        // The long title begins with a small letter, which sorts after the capital of the short
        // one, so it is the second row.
        QCOMPARE(book.rows.at(1).at(0), longTitle.left(32767));
        QCOMPARE(book.rows.at(1).at(2), longTitle.left(32767));
        QCOMPARE(book.rows.at(0).at(0), u"Короткий"_s);

        exportCsv(*f->db, path(u"products.csv"_s));
        const ImportTable csv = readImportFile(path(u"products.csv"_s));
        QCOMPARE(csv.rows.at(1).at(0), longTitle);
    }

    // A row of blank cells is a record in both formats, so the preview counts the same.
    void blankRowsAreRecordsInBothFormats()
    {
        // After the header come a product, a row of plain blanks, a row of an empty cell and a
        // tab, and another product.
        writeXlsx(path(u"blank.xlsx"_s),
            { XlsxSheet { u"Товары"_s, {},
                { { u"Название"_s, u"Штрихкод"_s }, { u"А"_s, u"1"_s }, { u" "_s, u"  "_s },
                    { QVariant(), u"\t"_s }, { u"Б"_s, u"2"_s } } } });
        QFile csvFile(path(u"blank.csv"_s));
        QVERIFY(csvFile.open(QIODevice::WriteOnly));
        csvFile.write(u"Название;Штрихкод\r\nА;1\r\n ;  \r\n;\t\r\nБ;2"_s.toUtf8());
        // Closing writes the buffered bytes out before the file is read by name.
        csvFile.close();
        for (const QString &name : { u"blank.xlsx"_s, u"blank.csv"_s }) {
            const ImportTable table = readImportFile(path(name));
            // The blank rows stay in the table and are reported as records without a title, so
            // record numbers match the rows of the file.
            QCOMPARE(table.rows.size(), 4);
            const ImportPreview preview = previewImport(*f->db, table);
            QCOMPARE(preview.rows, 4);
            QCOMPARE(preview.noTitle, 2);
            QCOMPARE(preview.toCreate, 2);
        }
    }

    void importFileNeverReadsPastTheLimit_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("device") << false;
        QTest::newRow("pipe") << true;
    }
    void importFileNeverReadsPastTheLimit()
    {
        QFETCH(bool, pipe);
        // A device has no useful size and never ends, so the limit must apply to the bytes
        // actually read.
        QString file = u"/dev/zero"_s;
        QProcess writer;
        if (pipe) {
            file = path(u"endless.csv"_s);
            QCOMPARE(QProcess::execute(u"mkfifo"_s, { file }), 0);
            // An endless stream of text lines, into the pipe; it ends when the reader closes the pipe.
            writer.start(u"/bin/sh"_s, { u"-c"_s, u"yes 'Название;Штрихкод' > \"$0\""_s, file });
            QVERIFY(writer.waitForStarted());
        }
        try {
            readImportFile(file);
            QFAIL("the read should have been refused");
        } catch (const ExchangeError &e) {
            QVERIFY2(
                e.message().startsWith(u"Файл слишком большой или не кончается"_s), qPrintable(e.message()));
        }
        if (pipe) {
            // A writer that is still running is stopped and waited for, so that its QProcess is
            // not destroyed while active.
            writer.kill();
            writer.waitForFinished();
        }
    }

    // A text no field holds and a quantity no field takes are refused, listed, and not imported.
    void refusedRecordsAreListed()
    {
        // One character over the limit, with the text below exactly at it, so both sides of the
        // border are tested.
        const QString tooLong(32768, u'я');
        const QString longest(32767, u'я');
        QString text = u"Название;Автор;Остаток;Мин. остаток\n"_s;
        text += u"Первый;;1;0\n"_s; // 1
        text += tooLong + u";;1;0\n"_s; // 2
        text += u"Третий;"_s + tooLong + u";1;0\n"_s; // 3
        // Accepted: 32767 characters and a quantity of 999999 are the largest allowed.
        text += u"Четвёртый;"_s + longest + u";999999;0\n"_s; // 4: at the limits
        text += u"Пятый;;1000000;0\n"_s; // 5
        // The number is read before it is checked, so spaces and a decimal comma do not hide its
        // size.
        text += u"Шестой;;\"1 000 000,5\";0\n"_s; // 6
        // The limit applies to the size without the sign.
        text += u"Седьмой;;-1000000;0\n"_s; // 7
        // The minimum stock has the same limit as the stock.
        text += u"Восьмой;;1;1000000\n"_s; // 8
        text += u";;1000000;0\n"_s; // 9: no title counts first
        const ImportTable table = csvTable(text);
        const ImportPreview preview = previewImport(*f->db, table);
        // The groups do not overlap: 1 without a title, 2 too long, 4 too large and 2 to create
        // make 9.
        QCOMPARE(preview.rows, 9);
        QCOMPARE(preview.noTitle, 1);
        QCOMPARE(preview.textTooLong, 2);
        QCOMPARE(preview.textTooLongRecords, (QList<qsizetype> { 2, 3 }));
        QCOMPARE(preview.qtyTooLarge, 4);
        QCOMPARE(preview.qtyTooLargeRecords, (QList<qsizetype> { 5, 6, 7, 8 }));
        QCOMPARE(preview.toCreate, 2);
        QCOMPARE(importProducts(*f->db, table, m_user), 2);
        QCOMPARE(f->count(u"products"_s), 2);
        // Comes from record 4; a refused quantity would show up here as a million.
        QCOMPARE(scalar(u"SELECT MAX(ABS(delta)) FROM stock_movements"_s), 999999);
    }

    // A price or stock cell that is no number is stored as 0; the preview lists those records, once
    // each, and counts them among the created ones. Empty cells are 0 and are not listed.
    void notNumbersAreListed()
    {
        QString text = u"Название;Закупочная цена;Цена продажи;Остаток;Мин. остаток\n"_s;
        text += u"Первый;100;150,50;3;1\n"_s; // 1
        text += u"Второй;;;;\n"_s; // 2: empty is 0
        text += u"Третий;дорого;150;3;1\n"_s; // 3
        text += u"Четвёртый;100;150 ₽;3;1\n"_s; // 4
        text += u"Пятый;100;150;много;1\n"_s; // 5
        text += u"Шестой;100;150;3;пара\n"_s; // 6
        text += u"Седьмой;x;y;z;w\n"_s; // 7: both, listed once in each
        text += u";дорого;;много;\n"_s; // 8: skipped, not listed
        const ImportTable table = csvTable(text);
        const ImportPreview preview = previewImport(*f->db, table);
        // All but record 8, which has no title: an unreadable number does not stop a record from
        // being created.
        QCOMPARE(preview.toCreate, 7);
        QCOMPARE(preview.priceNotNumber, 3);
        // Record 7 has two unreadable prices but appears once, since records are counted here and
        // not cells.
        QCOMPARE(preview.priceNotNumberRecords, (QList<qsizetype> { 3, 4, 7 }));
        QCOMPARE(preview.qtyNotNumber, 3);
        // Stock and minimum stock share this list: record 5 is there for the first, record 6 for
        // the second.
        QCOMPARE(preview.qtyNotNumberRecords, (QList<qsizetype> { 5, 6, 7 }));
        QCOMPARE(importProducts(*f->db, table, m_user), 7);
    }

    void unreadableFileSaysWhy()
    {
        // No test writes this name into the shared folder, so the file cannot exist.
        QVERIFY_THROWS_EXCEPTION(ExchangeError, readImportFile(path(u"missing.csv"_s)));
        try {
            // The folder does not exist, so the file cannot be created, and the message must name
            // the full path.
            exportCsv(*f->db, u"/nonexistent-folder/products.csv"_s);
            QFAIL("the export should have failed");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().startsWith(u"Не удалось записать файл /nonexistent-folder/products.csv"_s),
                qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogueExchange)
#include "tst_catalogue_exchange.moc"
