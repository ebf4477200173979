/*
 * Exercises the catalogue repository's free functions through Qt Test: text normalisation, stock
 * listing and barcode lookup, product saving, and the small tables for categories, suppliers,
 * custom fields and settings. The text tests are pure, while each database test builds its own
 * RepositoryFixture, so absolute row counts and low ids can be asserted and no test depends on
 * another. Data is written through the repository or the fixture, then read back through the
 * repository, or with raw SELECTs where null and empty text must be told apart. The last test
 * builds a larger pseudo-random catalogue and checks that the ledger form and the repository form
 * of each stock query return identical rows.
 */
#include "support/ledger_stock_query.h"
#include "support/repository_fixture.h"

#include "core/storage/search_text.h"
#include "core/storage/settings_repository.h"
#include "core/storage/stock_query.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using OptText = std::optional<QString>;

// Qt Test calls the private slots in declaration order and pairs a slot with the one of the same
// name plus _data, running it once per row. Several slots share a name with the function they
// test. Inside the class that name finds the slot, which is why those calls are written with a
// leading ::.
class TestCatalogueRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizeSearch_data();
    void normalizeSearch();
    void normalizeSearchAgreesWithLocaleRules();
    void emptyToNull_data();
    void emptyToNull();

    void search_data();
    void search();
    void sqlFiltersAndOrder();
    void lowStockBoundaries();
    void archiveEffects();
    void findByBarcode_data();
    void findByBarcode();
    void isBarcodeTaken_data();
    void isBarcodeTaken();

    void saveProductTrimsAndNulls();
    void saveProductUpdatesWithoutDeleting();
    void failingVariantLeavesNoProduct();
    void nonFiniteMinimumWritesNothing_data();
    void nonFiniteMinimumWritesNothing();
    void savesInsideCallersTransaction();
    void loadMissingProductFails();

    void categories();
    void suppliers();
    void customFields();
    void settings();

    void stockQueryFormsAgree();
};

// --- text rules ------------------------------------------------------------------------------

void TestCatalogueRepository::normalizeSearch_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower yo") << u"ёлка"_s << u"елка"_s;
    QTest::newRow("upper yo") << u"ЁЛКА"_s << u"елка"_s;
    QTest::newRow("upper ye") << u"Елка"_s << u"елка"_s;
    // Capital Е followed by a combining diaeresis has to be composed to Ё before the letter is
    // replaced. Replacing first would leave е with a stray mark that no plain search text matches.
    QTest::newRow("decomposed yo") << u"Е\u0308лка"_s << u"елка"_s;
    QTest::newRow("latin and digits") << u"ABC-12 xyz"_s << u"abc-12 xyz"_s;
    QTest::newRow("latin-1") << u"ÀÉÎ"_s << u"àéî"_s;
    QTest::newRow("title-case digraph") << u"ǅ"_s << u"ǆ"_s;
    // Lower-casing can lengthen the text: this one character becomes i plus a combining dot. A
    // normaliser that maps one character to one character in place would fail here.
    QTest::newRow("dotted capital I") << u"İ"_s << u"i\u0307"_s;
    QTest::newRow("greek") << u"ΑΒΓ"_s << u"αβγ"_s;
    QTest::newRow("already normal") << u"книга"_s << u"книга"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestCatalogueRepository::normalizeSearch()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(::normalizeSearch(input), expected);
}

// The single-pass path for Latin and Cyrillic must give what the locale rules give.
void TestCatalogueRepository::normalizeSearchAgreesWithLocaleRules()
{
    // The reference works in three ordered steps: compose, lower-case, then replace ё.
    // Lower-casing before the replacement means that one replacement also covers Ё.
    const QLocale russian(QLocale::Russian);
    auto reference = [&](const QString &s) {
        return russian.toLower(s.normalized(QString::NormalizationForm_C)).replace(u'ё', u'е');
    };
    // The range runs from U+0001 to U+05FF, which takes in Latin, the combining marks, Greek and
    // Cyrillic; NUL is left out.
    for (char16_t c = 1; c < 0x600; ++c) {
        // Each character is tried alone, before a combining diaeresis, and between a Cyrillic and
        // a Latin letter. The last form matters for combining marks, which may join the letter
        // before them: U+0306 after Ж composes to Ӂ and is then lower-cased to ӂ.
        for (const QString &s :
            { QString(QChar(c)), QString(QChar(c)) + QChar(0x0308), u"Ж"_s + QChar(c) + u"a"_s }) {
            if (::normalizeSearch(s) != reference(s))
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(int(c), 4, 16, QLatin1Char('0'))));
        }
    }
}

void TestCatalogueRepository::emptyToNull_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<OptText>("expected");
    QTest::newRow("null") << QString() << OptText();
    QTest::newRow("empty") << u""_s << OptText();
    QTest::newRow("blanks") << u" \t\n "_s << OptText();
    // The no-break space counts as white space for Qt, so text made only of it is blank too.
    QTest::newRow("no-break space") << u"\u00a0"_s << OptText();
    QTest::newRow("trimmed") << u"  Пушкин \t"_s << OptText(u"Пушкин"_s);
    QTest::newRow("inner blanks kept") << u"А  Б"_s << OptText(u"А  Б"_s);
}

void TestCatalogueRepository::emptyToNull()
{
    QFETCH(QString, input);
    QFETCH(OptText, expected);
    // The comparison is between optionals, so an optional holding "" would not equal the expected
    // empty optional. That is what separates "no value" from "empty value" here.
    QCOMPARE(::emptyToNull(input), expected);
}

// --- stock queries ---------------------------------------------------------------------------

namespace {

// Stock rows are per variant, so a product with two variants contributes its title twice, and the
// order of the rows is kept.
QStringList titles(const QList<StockRow> &rows)
{
    QStringList result;
    for (const StockRow &r : rows)
        result.append(r.title);
    return result;
}

} // namespace

void TestCatalogueRepository::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");

    // The four titles that search() stores, in the binary order the listing uses: the digit 1,
    // Latin O, capital Е (U+0415), then ё (U+0451). The order does not follow the letter folding
    // that the search itself applies.
    const QStringList all { u"100% хлопок_"_s, u"O'Brien -- story"_s, u"Елка"_s, u"ёлка новогодняя"_s };
    QTest::newRow("yo finds ye") << u"ёлка"_s << QStringList { u"Елка"_s, u"ёлка новогодняя"_s };
    QTest::newRow("upper finds yo") << u"ЕЛКА"_s << QStringList { u"Елка"_s, u"ёлка новогодняя"_s };
    QTest::newRow("trimmed") << u"  ёлка  "_s << QStringList { u"Елка"_s, u"ёлка новогодняя"_s };
    QTest::newRow("author") << u"иванов"_s << QStringList { u"Елка"_s };
    QTest::newRow("barcode prefix") << u"4600"_s << QStringList { u"Елка"_s };
    // Barcodes match on any part here: 0001 occurs inside 4600000000017. findByBarcode, in
    // contrast, accepts only the whole code.
    QTest::newRow("barcode middle") << u"0001"_s << QStringList { u"Елка"_s };
    QTest::newRow("sku any case") << u"art-7"_s << QStringList { u"Елка"_s };
    QTest::newRow("blanks only") << u"   "_s << all;
    QTest::newRow("empty") << QString() << all;
    // This row and the next two search for words that the test data does contain, but in the
    // publisher, the category and the variant name. They would start to match if the search were
    // widened to those fields.
    QTest::newRow("not publisher") << u"ёж"_s << QStringList();
    QTest::newRow("not category") << u"Книги"_s << QStringList();
    QTest::newRow("not variant name") << u"Твёрдая"_s << QStringList();
    // In a LIKE pattern % and _ are wildcards and would match all four products. Only the title
    // that contains the character itself may come back.
    QTest::newRow("percent is a character") << u"%"_s << QStringList { u"100% хлопок_"_s };
    QTest::newRow("underscore is a character") << u"_"_s << QStringList { u"100% хлопок_"_s };
    QTest::newRow("quote") << u"'"_s << QStringList { u"O'Brien -- story"_s };
    QTest::newRow("dashes") << u"--"_s << QStringList { u"O'Brien -- story"_s };
    QTest::newRow("injection") << u"' OR 1=1 --"_s << QStringList();
    // Text cut at the NUL would become an empty search and list all four products. In the next row
    // a cut would leave "ёл", which finds two, so an empty result shows that the whole text was
    // compared.
    QTest::newRow("nul") << QString(QChar(0)) << QStringList();
    QTest::newRow("nul inside") << (u"ёл"_s + QChar(0) + u"ка"_s) << QStringList();
    QTest::newRow("10 000 characters") << QString(10000, u'а') << QStringList();
}

void TestCatalogueRepository::search()
{
    QFETCH(QString, search);
    QFETCH(QStringList, expected);

    RepositoryFixture f;
    const qint64 books = createCategory(*f.db, u"Книги"_s);
    ProductRecord fir;
    fir.title = u"Елка"_s;
    fir.author = u"Иванов"_s;
    // Id 0 marks a variant that is not stored yet. The SKU and the barcode sit only on this
    // product, so rows that search for them must return just its title.
    fir.variants = { { 0, u"Основной"_s, u"ART-77"_s, u"4600000000017"_s, 0, 0 } };
    saveProduct(*f.db, fir);
    f.addProduct(u"ёлка новогодняя"_s);
    ProductRecord cotton;
    cotton.title = u"100% хлопок_"_s;
    cotton.publisher = u"Ёж-пресс"_s;
    cotton.category_id = books;
    cotton.variants = { { 0, u"Твёрдая"_s, {}, {}, 0, 0 } };
    saveProduct(*f.db, cotton);
    f.addProduct(u"O'Brien -- story"_s);

    StockFilter filter;
    filter.search = search;
    QCOMPARE(titles(listStock(*f.db, filter)), expected);
    // The text never reached the statement: the catalogue is intact.
    QCOMPARE(f.count(u"products"_s), 4);
}

void TestCatalogueRepository::sqlFiltersAndOrder()
{
    RepositoryFixture f;
    const qint64 books = createCategory(*f.db, u"Книги"_s);
    const qint64 toys = createCategory(*f.db, u"Игрушки"_s);
    // Binary order: upper-case Latin, lower-case Latin, then Cyrillic.
    f.addProduct(u"яблоко"_s, u"Толстой"_s, { u"1"_s }, 0, books);
    // The trailing blank in the author is deliberate: saving trims it, so this product must later
    // match the exact filter "Толстой" and share one entry in the author list.
    f.addProduct(u"Zebra"_s, u"Толстой "_s, { u"2"_s }, 0, toys);
    f.addProduct(u"apple"_s, {}, { u"3"_s, u"4"_s });
    f.addProduct(u"Абрикос"_s, u"толстой"_s, { u"5"_s }, 0, books);

    // Four products give five rows because "apple" has two variants. Z (U+005A) sorts before a
    // (U+0061), and А (U+0410) before я (U+044F).
    const QList<StockRow> all = listStock(*f.db);
    QCOMPARE(titles(all), (QStringList { u"Zebra"_s, u"apple"_s, u"apple"_s, u"Абрикос"_s, u"яблоко"_s }));
    // Equal titles fall back to the variant id, which keeps the order of a product's variants
    // stable.
    QVERIFY(all[1].variant_id < all[2].variant_id);
    // The count is that of the whole product and is repeated on each of its variant rows.
    QCOMPARE(all[1].variant_count, 2);
    QCOMPARE(all[1].variant_name, u"Основной"_s);
    QCOMPARE(all[0].category, OptText(u"Игрушки"_s));
    QCOMPARE(all[1].category, OptText());
    QCOMPARE(all[1].author, OptText());
    QCOMPARE(all[1].unit, u"pcs"_s);
    QCOMPARE(all[1].sale_price, 250);
    QCOMPARE(all[1].purchase_price, 100);
    // A variant without movements reports a stock of zero, not a missing value.
    QCOMPARE(all[1].qty, 0.0);

    StockFilter byCategory;
    byCategory.categoryId = books;
    QCOMPARE(titles(listStock(*f.db, byCategory)), (QStringList { u"Абрикос"_s, u"яблоко"_s }));
    StockFilter byAuthor;
    byAuthor.author = u"Толстой"_s; // exact: the stored (trimmed) text, not other letter case
    QCOMPARE(titles(listStock(*f.db, byAuthor)), (QStringList { u"Zebra"_s, u"яблоко"_s }));
    // Both filters must hold together: the author alone gives two products, the category alone
    // gives two, and only "яблоко" is in both.
    byAuthor.categoryId = books;
    QCOMPARE(titles(listStock(*f.db, byAuthor)), QStringList { u"яблоко"_s });

    // The two spellings that differ only by a blank merge after trimming, while the lower-case one
    // stays separate. The product without an author adds no entry.
    QCOMPARE(listAuthors(*f.db), (QStringList { u"Толстой"_s, u"толстой"_s }));
}

void TestCatalogueRepository::lowStockBoundaries()
{
    RepositoryFixture f;
    // Low means strictly less than the minimum. This variant ends at 2 of 2 and is not low, the
    // next at 2 - 0.25 = 1.75 of 2 and is low, and the third at -1 of 0, which is low although its
    // minimum is zero.
    const qint64 equal = f.firstVariant(f.addProduct(u"равно"_s, {}, { {} }, 2));
    const qint64 below = f.firstVariant(f.addProduct(u"меньше"_s, {}, { {} }, 2));
    const qint64 negative = f.firstVariant(f.addProduct(u"минус"_s, {}, { {} }, 0));
    f.addProduct(u"пусто"_s, {}, { {} }, 0); // 0 of minimum 0: not low
    f.addProduct(u"без движений"_s, {}, { {} }, 0.5); // 0 of minimum 0.5: low
    f.addMovement(equal, 2);
    f.addMovement(below, 2);
    f.addMovement(below, -0.25, u"sale"_s);
    f.addMovement(negative, -1, u"sale"_s);

    StockFilter low;
    low.lowOnly = true;
    QCOMPARE(titles(listStock(*f.db, low)), (QStringList { u"без движений"_s, u"меньше"_s, u"минус"_s }));
    QCOMPARE(countLowStock(*f.db), 3);
    // All five variants here have no barcode, so an empty code must be refused as a lookup and not
    // matched against those blanks.
    QCOMPARE(::findByBarcode(*f.db, {}), std::nullopt);
}

void TestCatalogueRepository::archiveEffects()
{
    RepositoryFixture f;
    const qint64 gone = f.addProduct(u"Архивный"_s, u"Общий"_s, { u"111"_s }, 5);
    const qint64 lonely = f.addProduct(u"Одинокий"_s, u"Только архив"_s, { u"222"_s }, 5);
    f.addProduct(u"Живой"_s, u"Общий"_s, { u"333"_s });
    f.addMovement(f.firstVariant(gone), 1);
    // Before archiving, the low ones are 1 of 5 and 0 of 5. This check gives meaning to the later
    // count of 0, which must come from archiving alone.
    QCOMPARE(countLowStock(*f.db), 2);

    archiveProduct(*f.db, gone);
    archiveProduct(*f.db, lonely);
    archiveProduct(*f.db, 9999); // no such product: nothing happens

    QCOMPARE(titles(listStock(*f.db)), QStringList { u"Живой"_s });
    QCOMPARE(countLowStock(*f.db), 0);
    // Lookup and uniqueness treat archived products differently: the code is no longer found, yet
    // isBarcodeTaken below still reports it, because the stored variant keeps its barcode.
    QCOMPARE(::findByBarcode(*f.db, u"111"_s), std::nullopt);
    // An author stays listed as long as one live product has it. "Общий" survives through "Живой",
    // while "Только архив" goes with its only product.
    QCOMPARE(listAuthors(*f.db), QStringList { u"Общий"_s });
    QVERIFY(::isBarcodeTaken(*f.db, u"111"_s));
    // Archiving hides the product from lists but keeps its record and its movements, so it can
    // still be loaded by id.
    QCOMPARE(loadProduct(*f.db, gone).title, u"Архивный"_s);
    QCOMPARE(f.count(u"stock_movements"_s), 1);
}

void TestCatalogueRepository::findByBarcode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << u"4600000000017"_s << true;
    QTest::newRow("surrounding blanks") << u" \t4600000000017 \n"_s << true;
    QTest::newRow("prefix is not a barcode") << u"4600"_s << false;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("blanks") << u"   "_s << false;
    QTest::newRow("like pattern") << u"4600%"_s << false;
    QTest::newRow("quote") << u"4600000000017' OR '1'='1"_s << false;
    // NUL is not white space, so trimming leaves it in place. A match here would mean that the
    // code had been cut at the NUL on its way to the database.
    QTest::newRow("nul") << (u"4600000000017"_s + QChar(0)) << false;
}

void TestCatalogueRepository::findByBarcode()
{
    QFETCH(QString, code);
    QFETCH(bool, found);
    RepositoryFixture f;
    const qint64 id = f.addProduct(u"Книга"_s, {}, { u"4600000000017"_s, {}, {} });
    f.addMovement(f.firstVariant(id), 3.5);
    const std::optional<StockRow> row = ::findByBarcode(*f.db, code);
    // QCOMPARE leaves the test on a mismatch, so the row is dereferenced below only when it holds
    // a value.
    QCOMPARE(row.has_value(), found);
    if (found) {
        QCOMPARE(row->variant_id, f.firstVariant(id));
        QCOMPARE(row->qty, 3.5);
        // The count includes the two sibling variants that have no barcode.
        QCOMPARE(row->variant_count, 3);
    }
}

void TestCatalogueRepository::isBarcodeTaken_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("ownVariant");
    QTest::addColumn<bool>("taken");
    // A variant may keep its own barcode when it is edited, so its id is left out of the check.
    // Only that variant is exempt: a sibling's code, such as 888, still counts as taken.
    QTest::newRow("own barcode, own id") << u"777"_s << true << false;
    QTest::newRow("own barcode, no id") << u"777"_s << false << true;
    QTest::newRow("trimmed, no id") << u" 777 "_s << false << true;
    QTest::newRow("other variant's barcode") << u"888"_s << true << true;
    QTest::newRow("free barcode") << u"999"_s << false << false;
    // Blank text is never taken, even though the product's third variant has no barcode either.
    // Many variants can therefore go without one.
    QTest::newRow("blank") << u"  "_s << false << false;
}

void TestCatalogueRepository::isBarcodeTaken()
{
    QFETCH(QString, barcode);
    QFETCH(bool, ownVariant);
    QFETCH(bool, taken);
    RepositoryFixture f;
    const qint64 product = f.addProduct(u"Книга"_s, {}, { u"777"_s, u"888"_s, {} });
    // Id 0 excludes no variant, which is the case of a variant not yet saved.
    const qint64 own = ownVariant ? f.firstVariant(product) : 0;
    QCOMPARE(::isBarcodeTaken(*f.db, barcode, own), taken);
}

// --- products --------------------------------------------------------------------------------

void TestCatalogueRepository::saveProductTrimsAndNulls()
{
    RepositoryFixture f;
    createCustomField(*f.db, u"Год"_s, u"number"_s);
    createCustomField(*f.db, u"Заметка"_s, u"text"_s);
    ProductRecord p;
    p.title = u"  Война и мир  "_s;
    p.author = u"   "_s;
    p.publisher = u" Эксмо "_s;
    p.unit = u"kg"_s;
    p.min_stock = 1.5;
    p.variants
        = { { 0, u"  "_s, u" "_s, u"\t"_s, 100, 200 }, { 0, u" Мягкая "_s, u" A-1 "_s, u" 42 "_s, 1, 2 } };
    // The field ids 1 and 2 rely on the fresh database numbering the two fields just created from
    // 1.
    p.custom = { { 1, u" 1869 "_s }, { 2, u""_s } };
    const qint64 id = saveProduct(*f.db, p);

    // The stored rows are read with plain SQL because loadProduct turns null text into "" and
    // would hide the difference being tested.
    const Row stored = f.db->select(u"SELECT * FROM products WHERE id = ?"_s, { id }).first();
    QCOMPARE(stored.value(u"title").toString(), u"Война и мир"_s);
    QVERIFY(stored.value(u"author").isNull());
    QCOMPARE(stored.value(u"publisher").toString(), u"Эксмо"_s);
    const QList<Row> variants
        = f.db->select(u"SELECT * FROM variants WHERE product_id = ? ORDER BY id"_s, { id });
    QCOMPARE(variants.size(), 2);
    // A blank variant name is replaced by the default name, whereas a blank SKU or barcode becomes
    // null.
    QCOMPARE(variants[0].value(u"name").toString(), u"Основной"_s);
    QVERIFY(variants[0].value(u"sku").isNull());
    QVERIFY(variants[0].value(u"barcode").isNull());
    QCOMPARE(variants[1].value(u"sku").toString(), u"A-1"_s);
    QCOMPARE(variants[1].value(u"barcode").toString(), u"42"_s);
    const QList<Row> values = f.db->select(u"SELECT value FROM custom_field_values ORDER BY field_id"_s);
    QCOMPARE(values[0].value(u"value").toString(), u" 1869 "_s); // values are kept as typed
    QVERIFY(!values[1].value(u"value").isNull());
    QCOMPARE(values[1].value(u"value").toString(), u""_s);

    // Loading gives "" for every null text and the variants in id order.
    const ProductRecord loaded = loadProduct(*f.db, id);
    QCOMPARE(loaded.author, u""_s);
    QCOMPARE(loaded.unit, u"kg"_s);
    QCOMPARE(loaded.min_stock, 1.5);
    QCOMPARE(loaded.category_id, std::nullopt);
    QCOMPARE(loaded.variants.size(), 2);
    QCOMPARE(loaded.variants[0].sku, u""_s);
    QCOMPARE(loaded.variants[0].barcode, u""_s);
    QCOMPARE(loaded.variants[1].name, u"Мягкая"_s);
    QCOMPARE(loaded.custom.value(2), u""_s);
    // The null is written directly, since saveProduct stores an empty custom value as "". The
    // fallback "missing" then proves that the key is present in the loaded map with an empty
    // value.
    f.db->execute(u"UPDATE custom_field_values SET value = NULL WHERE field_id = 1"_s);
    QCOMPARE(loadProduct(*f.db, id).custom.value(1, u"missing"_s), u""_s);
}

void TestCatalogueRepository::saveProductUpdatesWithoutDeleting()
{
    RepositoryFixture f;
    createCustomField(*f.db, u"Год"_s, u"number"_s);
    createCustomField(*f.db, u"Серия"_s, u"text"_s);
    ProductRecord p;
    p.title = u"Книга"_s;
    p.variants = { { 0, u"Твёрдая"_s, {}, u"1"_s, 10, 20 }, { 0, u"Мягкая"_s, {}, u"2"_s, 10, 20 } };
    p.custom = { { 1, u"2001"_s }, { 2, u"Классика"_s } };
    const qint64 id = saveProduct(*f.db, p);

    // Loading fills in the ids of the product and its variants. Saving the same record again
    // therefore updates those rows, while the appended variant with id 0 is inserted.
    ProductRecord edited = loadProduct(*f.db, id);
    edited.title = u"Книга, 2-е изд."_s;
    edited.variants.removeLast(); // dropped from the list, not from the database
    edited.variants[0].sale_price = 30;
    edited.variants.append({ 0, u"Подарочная"_s, {}, u"3"_s, 50, 90 });
    // Only field 1 is sent. Field 2 must keep its old value, since a save touches the custom
    // values it is given and does not clear the others.
    edited.custom = { { 1, u"2002"_s } };
    QCOMPARE(saveProduct(*f.db, edited), id);

    const ProductRecord reloaded = loadProduct(*f.db, id);
    QCOMPARE(reloaded.title, u"Книга, 2-е изд."_s);
    // Two stored variants plus the new one make three; the variant dropped from the list is still
    // there in second place.
    QCOMPARE(reloaded.variants.size(), 3);
    QCOMPARE(reloaded.variants[0].sale_price, 30);
    QCOMPARE(reloaded.variants[1].name, u"Мягкая"_s);
    QCOMPARE(reloaded.variants[2].barcode, u"3"_s);
    QCOMPARE(reloaded.custom, (QMap<qint64, QString> { { 1, u"2002"_s }, { 2, u"Классика"_s } }));
    QCOMPARE(f.count(u"products"_s), 1);
}

// A product is one document: a variant that cannot be stored takes the product with it.
void TestCatalogueRepository::failingVariantLeavesNoProduct()
{
    RepositoryFixture f;
    // The archived product still owns its barcode, so the unique constraint refuses it for a new
    // product as well.
    const qint64 archived = f.addProduct(u"Старое издание"_s, {}, { u"4600000000017"_s });
    archiveProduct(*f.db, archived);

    ProductRecord p;
    p.title = u"Новое издание"_s;
    // The first variant is valid and the clash comes in the second. A save that wrote row by row
    // without a transaction would leave the product and one variant behind.
    p.variants = { { 0, u"Твёрдая"_s, {}, u"4600000000024"_s, 0, 0 },
        { 0, u"Мягкая"_s, {}, u"4600000000017"_s, 0, 0 } };
    try {
        saveProduct(*f.db, p);
        QFAIL("a taken barcode was stored twice");
    } catch (const DatabaseError &e) {
        // The engine's text, unchanged.
        QVERIFY2(testEngine::refusal(
                     e, u"UNIQUE constraint failed: variants.barcode"_s, u"variants_barcode_key"_s),
            qPrintable(e.message()));
    }
    // The one product and one variant counted here are the archived ones from the start of the
    // test.
    QCOMPARE(f.count(u"products"_s), 1);
    QCOMPARE(f.count(u"variants"_s), 1);

    // On an update the earlier statements are taken back too.
    ProductRecord live;
    live.title = u"Живой"_s;
    live.variants = { { 0, {}, {}, u"5"_s, 0, 0 } };
    const qint64 id = saveProduct(*f.db, live);
    ProductRecord edit = loadProduct(*f.db, id);
    edit.title = u"Переименован"_s;
    // The title changes together with the clashing barcode, so finding the old title afterwards
    // shows that the product's own update was undone too.
    edit.variants[0].barcode = u"4600000000017"_s;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, saveProduct(*f.db, edit));
    QCOMPARE(loadProduct(*f.db, id).title, u"Живой"_s);
    QCOMPARE(loadProduct(*f.db, id).variants[0].barcode, u"5"_s);
}

void TestCatalogueRepository::nonFiniteMinimumWritesNothing_data()
{
    QTest::addColumn<double>("minStock");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
}

void TestCatalogueRepository::nonFiniteMinimumWritesNothing()
{
    QFETCH(double, minStock);
    RepositoryFixture f;
    ProductRecord p;
    p.title = u"Книга"_s;
    p.min_stock = minStock;
    p.variants = { { 0, {}, {}, u"1"_s, 0, 0 } };
    try {
        saveProduct(*f.db, p);
        QFAIL("a non-finite minimum was accepted");
    } catch (const AppError &e) {
        // Comparing the exact message shows that the repository's own check refused the number,
        // not some error from the engine.
        QCOMPARE(e.message(), u"Минимальный остаток должен быть конечным числом"_s);
    }
    QCOMPARE(f.count(u"products"_s), 0);
    QCOMPARE(f.count(u"variants"_s), 0);
}

// The import keeps one transaction per file and calls saveProduct for each record.
void TestCatalogueRepository::savesInsideCallersTransaction()
{
    RepositoryFixture f;
    {
        // saveProduct has to work inside a transaction that is already open. Its failure must undo
        // only its own statements and leave the outer transaction usable for the next record.
        Transaction tx(*f.db);
        f.addProduct(u"Первый"_s, {}, { u"1"_s });
        ProductRecord clash;
        clash.title = u"Второй"_s;
        // Barcode "1" was stored moments ago in the same uncommitted transaction. Barcode "2" is
        // free, but it must disappear along with the failed record.
        clash.variants = { { 0, {}, {}, u"2"_s, 0, 0 }, { 0, {}, {}, u"1"_s, 0, 0 } };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, saveProduct(*f.db, clash));
        f.addProduct(u"Третий"_s, {}, { u"3"_s });
        tx.commit();
    }
    QCOMPARE(titles(listStock(*f.db)), (QStringList { u"Первый"_s, u"Третий"_s }));
    // One variant each from the first and third products; a count of 3 would mean that part of the
    // failed record had survived.
    QCOMPARE(f.count(u"variants"_s), 2);
}

void TestCatalogueRepository::loadMissingProductFails()
{
    RepositoryFixture f;
    QVERIFY_THROWS_EXCEPTION(AppError, loadProduct(*f.db, 42));
}

// --- categories, suppliers, custom fields, settings ------------------------------------------

void TestCatalogueRepository::categories()
{
    RepositoryFixture f;
    const qint64 prose = createCategory(*f.db, u"  Проза  "_s);
    // ensureCategory trims and then returns the existing id, but it tells letter case apart, so
    // "проза" becomes a second category. createCategory further down refuses an existing name
    // instead of returning its id.
    QCOMPARE(ensureCategory(*f.db, u" Проза "_s), prose);
    const qint64 lower = ensureCategory(*f.db, u"проза"_s);
    QVERIFY(lower != prose);
    QCOMPARE(listCategories(*f.db), (QList<CategoryRow> { { prose, u"Проза"_s }, { lower, u"проза"_s } }));
    try {
        createCategory(*f.db, u"Проза"_s);
        QFAIL("a duplicate category was created");
    } catch (const DatabaseError &e) {
        QVERIFY2(
            testEngine::refusal(e, u"UNIQUE constraint failed: categories.name"_s, u"categories_name_key"_s),
            qPrintable(e.message()));
    }

    // One live and one archived product share the category, so deleting it must clear the
    // reference in both while keeping both products.
    const qint64 live = f.addProduct(u"Живой"_s, {}, { {} }, 0, prose);
    const qint64 archived = f.addProduct(u"Архивный"_s, {}, { {} }, 0, prose);
    archiveProduct(*f.db, archived);
    deleteCategory(*f.db, prose);
    deleteCategory(*f.db, 9999);
    QCOMPARE(listCategories(*f.db), (QList<CategoryRow> { { lower, u"проза"_s } }));
    QCOMPARE(loadProduct(*f.db, live).category_id, std::nullopt);
    QCOMPARE(loadProduct(*f.db, archived).category_id, std::nullopt);
    QCOMPARE(f.count(u"products"_s), 2);
}

void TestCatalogueRepository::suppliers()
{
    RepositoryFixture f;
    const qint64 b = createSupplier(*f.db, u" Бета "_s, u"  "_s, u""_s);
    const qint64 a1 = createSupplier(*f.db, u"Альфа"_s, u" +7 900 "_s, u" по средам "_s);
    // Supplier names, unlike category names, may repeat.
    const qint64 a2 = createSupplier(*f.db, u"Альфа"_s, {}, {});
    const QList<SupplierRow> rows = listSuppliers(*f.db);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].name, u"Альфа"_s);
    QCOMPARE(rows[2], (SupplierRow { b, u"Бета"_s, std::nullopt, std::nullopt }));
    // The order of two suppliers with the same name is not relied on, so the row is picked by its
    // id.
    const SupplierRow first = rows[0].id == a1 ? rows[0] : rows[1];
    QCOMPARE(first, (SupplierRow { a1, u"Альфа"_s, u"+7 900"_s, u"по средам"_s }));
    QVERIFY(rows[0].id == a2 || rows[1].id == a2);
}

void TestCatalogueRepository::customFields()
{
    RepositoryFixture f;
    createCustomField(*f.db, u" Год "_s, u"number"_s);
    createCustomField(*f.db, u"Подарок"_s, u"bool"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, createCustomField(*f.db, u"Список"_s, u"list"_s));
    // The name is trimmed before it is stored, so this clashes with " Год " above even though the
    // type differs.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, createCustomField(*f.db, u"Год"_s, u"text"_s));
    const QList<CustomFieldRow> fields = listCustomFields(*f.db);
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0].name, u"Год"_s);
    QCOMPARE(fields[1].type, u"bool"_s);

    ProductRecord p;
    p.title = u"Книга"_s;
    p.variants = { {} };
    p.custom = { { fields[0].id, u"1999"_s }, { fields[1].id, u"1"_s } };
    const qint64 id = saveProduct(*f.db, p);
    // Deleting a field also removes its values from products: the map loaded below holds only the
    // other field.
    deleteCustomField(*f.db, fields[0].id);
    deleteCustomField(*f.db, 9999);
    QCOMPARE(listCustomFields(*f.db).size(), 1);
    QCOMPARE(loadProduct(*f.db, id).custom, (QMap<qint64, QString> { { fields[1].id, u"1"_s } }));
}

void TestCatalogueRepository::settings()
{
    RepositoryFixture f;
    QCOMPARE(getSetting(*f.db, u"tour_done"_s), std::nullopt);
    setSetting(*f.db, u"tour_done"_s, u"1"_s);
    setSetting(*f.db, u"tour_done"_s, u"2"_s);
    QCOMPARE(getSetting(*f.db, u"tour_done"_s), OptText(u"2"_s));
    QCOMPARE(f.count(u"settings"_s), 1);

    // An empty value is a value, not an absent key; odd keys and values are only data.
    setSetting(*f.db, u"session"_s, u""_s);
    QCOMPARE(getSetting(*f.db, u"session"_s), OptText(u""_s));
    const QString odd = u"x'); DROP TABLE settings; --"_s + QChar(0) + u"ё"_s;
    const QString json = u"{\"name\": \"Книжная лавка «Ё»\", \"businessType\": \"books\"}"_s;
    setSetting(*f.db, odd, json);
    QCOMPARE(getSetting(*f.db, odd), OptText(json));
    // The odd key contains a NUL after this text. Finding a value under the shorter key would mean
    // that the key had been cut there when it was stored.
    QCOMPARE(getSetting(*f.db, u"x'); DROP TABLE settings; --"_s), std::nullopt);
    QCOMPARE(f.count(u"settings"_s), 3);
}

// --- the two forms of the stock query ----------------------------------------------------------

namespace {

// Same rows, same column names, same value types, same order.
void compareResults(const QList<Row> &expected, const QList<Row> &actual, const char *what)
{
    // A failed check in this helper returns only from the helper. Callers that go on looping must
    // ask QTest::currentTestFailed() themselves.
    QVERIFY2(expected.size() == actual.size(), what);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(expected[i].keys() == actual[i].keys(), what);
        for (qsizetype c = 0; c < expected[i].size(); ++c) {
            const QVariant &e = expected[i].at(c);
            const QVariant &a = actual[i].at(c);
            // The types are compared separately because QVariant treats an integer 0 and a
            // fractional 0.0 as equal, which would hide a difference between the two queries.
            if (e.typeId() != a.typeId() || e != a) {
                QFAIL(qPrintable(QStringLiteral("%1: row %2, column %3: %4 (%5) against %6 (%7)")
                                     .arg(QLatin1String(what))
                                     .arg(i)
                                     .arg(expected[i].keys().at(c), e.toString(), QLatin1String(e.typeName()),
                                         a.toString(), QLatin1String(a.typeName()))));
            }
        }
    }
}

} // namespace

void TestCatalogueRepository::stockQueryFormsAgree()
{
    RepositoryFixture f;
    // The fixed seed gives the same catalogue on each run, so a reported row number can be
    // reproduced.
    QRandomGenerator random(20240305);
    QList<qint64> categories;
    for (const QString &name : { u"Проза"_s, u"Поэзия"_s, u"Детям"_s })
        categories.append(createCategory(*f.db, name));
    const QStringList authors { QString(), u"Пушкин"_s, u"Толстой"_s, u"Chekhov"_s };
    // Seven words with five possible digits make at most 35 titles for 150 products. Titles must
    // therefore repeat, which puts the order of equal titles to the test.
    const QStringList words { u"Ёж"_s, u"ель"_s, u"Apple"_s, u"apple"_s, u"Яр"_s, u"Zoo"_s, u"арка"_s };
    QStringList barcodes;
    {
        Transaction tx(*f.db);
        for (int i = 0; i < 150; ++i) {
            ProductRecord p;
            p.title = words.at(random.bounded(words.size())) + QString::number(random.bounded(5));
            p.author = authors.at(random.bounded(authors.size()));
            if (random.bounded(4) != 0)
                p.category_id = categories.at(random.bounded(categories.size()));
            p.unit = random.bounded(3) == 0 ? u"kg"_s : u"pcs"_s;
            p.min_stock = random.bounded(4) * 0.5;
            const int variants = 1 + random.bounded(3);
            for (int v = 0; v < variants; ++v) {
                // About one variant in five has no barcode. The others are unique because v stays
                // below 10: product 12, variant 2 gets 4600000000122.
                const QString code = random.bounded(5) == 0
                    ? QString()
                    : QString::number(4600000000000 + qint64(i) * 10 + v);
                if (!code.isEmpty())
                    barcodes.append(code);
                p.variants.append({ 0, {}, {}, code, random.bounded(1000), random.bounded(2000) });
            }
            const qint64 id = saveProduct(*f.db, p);
            for (const qint64 variant : f.variantIds(id)) {
                // Some variants never move; others end exactly at, above or below the minimum.
                const int moves = random.bounded(4);
                // Each movement lies between -1.5 and 2.5 in steps of 0.5. Such halves are exact
                // in binary, so sums can land precisely on a minimum of 0, 0.5, 1 or 1.5.
                for (int m = 0; m < moves; ++m)
                    f.addMovement(variant, (random.bounded(9) - 3) * 0.5, u"receipt"_s);
            }
            // Archived products leave their codes in the barcode list, so the lookups at the end
            // also cover codes that belong to hidden products.
            if (random.bounded(6) == 0)
                archiveProduct(*f.db, id);
        }
        tx.commit();
    }

    // The default filter, 3 categories × 4 authors × 2 = 24 combinations, and 4 × 2 = 8 without
    // one of those categories make 33 filters in all.
    QList<StockFilter> filters { {} };
    for (const qint64 category : categories) {
        for (const QString &author : authors) {
            for (const bool low : { false, true })
                filters.append({ category, author, low, {} });
        }
    }
    for (const QString &author : authors) {
        filters.append({ 0, author, false, {} });
        filters.append({ 0, author, true, {} });
    }
    for (const StockFilter &filter : filters) {
        const SqlStatement view = ledgerListStockStatement(filter);
        const SqlStatement ours = listStockStatement(filter);
        // Both statements must bind the same values in the same order; only their SQL may differ.
        QCOMPARE(ours.params, view.params);
        compareResults(f.db->select(view.sql, view.params), f.db->select(ours.sql, ours.params), "listStock");
        if (QTest::currentTestFailed())
            return;
    }
    // These checks are about the data, not the queries: there must be enough rows, and the integer
    // zero must really occur, or the type comparison above would prove little. The position 14
    // depends on the column order of the statement.
    const QList<Row> all = f.db->select(listStockStatement({}).sql);
    QVERIFY(all.size() > 150);
    // The file hands a stock of 0 without movements as an integer, which both forms must read alike;
    // the server's stock is always a fraction.
    if (!testEngine::onServer())
        QVERIFY(std::any_of(
            all.begin(), all.end(), [](const Row &r) { return r.at(14).typeId() == QMetaType::LongLong; }));

    const SqlStatement viewCount = ledgerCountLowStockStatement();
    const SqlStatement ourCount = countLowStockStatement();
    compareResults(f.db->select(viewCount.sql), f.db->select(ourCount.sql), "countLowStock");
    // Two equal counts of zero would agree without showing anything, so at least one low variant
    // is required.
    QVERIFY(countLowStock(*f.db) > 0);

    for (const QString &code : barcodes) {
        const SqlStatement view = ledgerFindByBarcodeStatement(code);
        const SqlStatement ours = findByBarcodeStatement(code);
        compareResults(
            f.db->select(view.sql, view.params), f.db->select(ours.sql, ours.params), "findByBarcode");
        if (QTest::currentTestFailed())
            return;
    }
}

// The tests need no window system, so only a core application is created. The moc include that
// follows is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCatalogueRepository)
#include "tst_catalogue_repository.moc"
