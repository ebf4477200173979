// The other written forms of a book's code, and the lookup that tries them after the code as given,
// over a real catalogue file.

#include "support/repository_fixture.h"

#include "core/scanning/barcode_forms.h"
#include "core/storage/barcode_lookup.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using OptText = std::optional<QString>;

// Qt Test runs the private slots in order. A slot whose name ends in _data fills a table, and the
// slot of the same name without the suffix runs once per row, reading it by column name through
// QFETCH. The first pairs check the conversions on strings alone, from separators up to the full
// list of candidates. The last three tests put products into a RepositoryFixture and check which
// one a scan finds. Each fixture is local to its call, so no stored code carries over between
// rows.
class TestBarcodeForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void separators_data();
    void separators();
    void ean13_data();
    void ean13();
    void isbn10_data();
    void isbn10();
    void addOn_data();
    void addOn();
    void counterpart_data();
    void counterpart();
    void candidates_data();
    void candidates();
    void newProductCode_data();
    void newProductCode();
    void lookup_data();
    void lookup();
    void exactWinsOverEveryOtherForm();
    void archivedFormsAreNotFound();
};

void TestBarcodeForms::separators_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hyphens") << u"978-5-389-01006-2"_s << u"9785389010062"_s;
    QTest::newRow("spaces") << u"978 5389 01006 2"_s << u"9785389010062"_s;
    // A no-break space (U+00A0) and a tab are dropped just as a hyphen or a plain space is.
    QTest::newRow("no-break space and tab") << u"978\u00a05389\t010062"_s << u"9785389010062"_s;
    // Letters keep their place and case: the hyphen and the blank go, and AB12x is left.
    QTest::newRow("letters stay") << u"AB-12 x"_s << u"AB12x"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestBarcodeForms::separators()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(withoutSeparators(code), expected);
}

// The check digit weights the first twelve digits 1, 3, 1, 3 and so on. For 978538901006 the sum
// is 30 + 3 * 26 = 108, so 2 completes it to 110.
void TestBarcodeForms::ean13_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("book 978") << u"9785389010062"_s << true;
    // The weighted sum here is 26 + 3 * 28 = 110, already a multiple of ten, so the check digit
    // must come out as 0 and not as 10.
    QTest::newRow("book 979") << u"9791032305690"_s << true;
    // A valid EAN-13 need not be a book, so a caller that wants an ISBN must look at the prefix as
    // well.
    QTest::newRow("grocery") << u"4601234567893"_s << true;
    QTest::newRow("check digit wrong") << u"9785389010063"_s << false;
    QTest::newRow("twelve digits") << u"978538901006"_s << false;
    QTest::newRow("letter inside") << u"97853890100A2"_s << false;
    // The check takes the code literally: a hyphen makes it invalid, so separators have to be
    // removed beforehand.
    QTest::newRow("hyphenated") << u"978-5389010062"_s << false;
}

void TestBarcodeForms::ean13()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(isValidEan13(code), valid);
}

// An ISBN-10 weights its characters 10 down to 1, and the sum must divide by 11. For 0306406152 it
// is 130 + 2 = 132 = 12 * 11.
void TestBarcodeForms::isbn10_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("digit check") << u"0306406152"_s << true;
    // The first nine digits give 199, so the check value must be 10 to reach 209 = 19 * 11. It is
    // written X to fit one character.
    QTest::newRow("X check") << u"080442957X"_s << true;
    QTest::newRow("lower-case x") << u"080442957x"_s << true;
    // The final 3 brings the sum to 133, which 11 does not divide.
    QTest::newRow("X where a digit belongs") << u"0306406153"_s << false;
    QTest::newRow("digit where X belongs") << u"0804429570"_s << false;
    // X may stand for 10 in the last place and nowhere else.
    QTest::newRow("X not last") << u"X804429570"_s << false;
    QTest::newRow("nine characters") << u"030640615"_s << false;
}

void TestBarcodeForms::isbn10()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(isValidIsbn10(code), valid);
}

// An add-on follows the 13 digits directly, so only 13 + 2 = 15 or 13 + 5 = 18 digits can hold
// one. The result is what remains in front of it.
void TestBarcodeForms::addOn_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<OptText>("expected");
    QTest::newRow("2-digit add-on") << u"978538901006212"_s << OptText(u"9785389010062"_s);
    QTest::newRow("5-digit add-on") << u"978538901006290000"_s << OptText(u"9785389010062"_s);
    // With nothing to cut off, the answer is an empty optional and not the code itself. That way a
    // caller can tell whether a new form arose.
    QTest::newRow("plain EAN-13") << u"9785389010062"_s << OptText();
    QTest::newRow("14 digits") << u"97853890100621"_s << OptText();
    QTest::newRow("16 digits") << u"9785389010062123"_s << OptText();
    // The first 13 digits must pass the EAN-13 check; 9785389010063 does not, so the length of 18
    // alone is not enough.
    QTest::newRow("invalid EAN-13 before it") << u"978538901006390000"_s << OptText();
    // The part to be dropped must be digits too.
    QTest::newRow("letters") << u"97853890100629000A"_s << OptText();
}

void TestBarcodeForms::addOn()
{
    QFETCH(QString, digits);
    QFETCH(OptText, expected);
    QCOMPARE(withoutAddOn(digits), expected);
}

// The two forms share nine digits, and the check digit is worked out anew each way. 0306406152
// keeps 030640615, gets 978 in front, and the sum 27 + 3 * 22 = 93 calls for 7.
void TestBarcodeForms::counterpart_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<OptText>("expected");
    QTest::newRow("ISBN-10 to 978") << u"0306406152"_s << OptText(u"9780306406157"_s);
    QTest::newRow("978 to ISBN-10") << u"9780306406157"_s << OptText(u"0306406152"_s);
    QTest::newRow("X check to 978") << u"080442957X"_s << OptText(u"9780804429573"_s);
    QTest::newRow("lower-case x to 978") << u"080442957x"_s << OptText(u"9780804429573"_s);
    // A check value of 10 is always produced as a capital X, whatever case was typed earlier.
    QTest::newRow("978 to X check") << u"9780804429573"_s << OptText(u"080442957X"_s);
    QTest::newRow("Russian book both ways") << u"9785389010062"_s << OptText(u"538901006X"_s);
    // An ISBN-10 has no room for a prefix and is read back as 978. Shortening a 979 code would
    // therefore turn it into another book.
    QTest::newRow("979 has no ISBN-10") << u"9791032305690"_s << OptText();
    // A wrong check digit is refused, not corrected, since any other digit might be the mistyped
    // one.
    QTest::newRow("invalid ISBN-10") << u"0306406153"_s << OptText();
    QTest::newRow("invalid EAN-13") << u"9780306406158"_s << OptText();
    QTest::newRow("no book") << u"4601234567893"_s << OptText();
    QTest::newRow("other length") << u"12345"_s << OptText();
}

void TestBarcodeForms::counterpart()
{
    QFETCH(QString, code);
    QFETCH(OptText, expected);
    QCOMPARE(isbnCounterpart(code), expected);
    // The length picks the direct conversion, which must agree with the general function. A code
    // of another length has no direct conversion to compare.
    if (code.size() == 10)
        QCOMPARE(isbn10ToEan13(code), expected);
    else if (code.size() == 13)
        QCOMPARE(ean13ToIsbn10(code), expected);
    // The way back leads to the start (up to the case of x).
    if (expected)
        QCOMPARE(isbnCounterpart(*expected), OptText(code.toUpper()));
}

// The order of the list matters, because the lookup takes the first form that finds a product. The
// code as given is not a candidate, and a step that changes nothing adds none.
void TestBarcodeForms::candidates_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected"); // "form:code"
    QTest::newRow("plain EAN-13 of a book")
        << u"9785389010062"_s << QStringList { u"isbn-counterpart:538901006X"_s };
    // The counterpart is computed from the cleaned code, not from the hyphenated text, which would
    // fail the check.
    QTest::newRow("hyphenated ISBN-13")
        << u"978-5-389-01006-2"_s
        << QStringList { u"without-separators:9785389010062"_s, u"isbn-counterpart:538901006X"_s };
    QTest::newRow("hyphenated ISBN-10")
        << u"5-389-01006-X"_s
        << QStringList { u"without-separators:538901006X"_s, u"isbn-counterpart:9785389010062"_s };
    // Steps build on each other: the add-on goes first, and the 13 digits left give the ISBN-10.
    QTest::newRow("add-on") << u"978538901006290000"_s
                            << QStringList { u"without-add-on:9785389010062"_s,
                                   u"isbn-counterpart:538901006X"_s };
    QTest::newRow("979 with add-on") << u"979103230569012"_s
                                     << QStringList { u"without-add-on:9791032305690"_s };
    // Blanks at the ends are trimmed before forms are compared, so they do not make a
    // without-separators candidate.
    QTest::newRow("blanks around only") << u"  4601234567893 "_s << QStringList();
    QTest::newRow("word") << u"тетрадь"_s << QStringList();
    QTest::newRow("blank") << u"   "_s << QStringList();
}

void TestBarcodeForms::candidates()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    QStringList got;
    // Form and code are joined into one string, so a single comparison covers the content, the
    // form and the order.
    for (const BarcodeCandidate &c : barcodeCandidates(code))
        got << barcodeFormName(c.form) + u':' + c.code;
    QCOMPARE(got, expected);
}

void TestBarcodeForms::newProductCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("add-on dropped") << u" 978538901006290000 "_s << u"9785389010062"_s;
    QTest::newRow("2-digit add-on dropped") << u"978538901006212"_s << u"9785389010062"_s;
    QTest::newRow("plain stays") << u" 9785389010062"_s << u"9785389010062"_s;
    QTest::newRow("hyphenated EAN-13 as digits") << u"978-5-389-01006-2"_s << u"9785389010062"_s;
    QTest::newRow("spaced ISBN-10 as digits") << u"5 389 01006 X"_s << u"538901006X"_s;
    // Separators are dropped only when the rest is a valid book or goods code. Otherwise the typed
    // text is kept, as the hyphens may belong to it.
    QTest::newRow("hyphens of a wrong check digit stay") << u"978-5-389-01006-3"_s << u"978-5-389-01006-3"_s;
    QTest::newRow("hyphens of a shop code stay") << u"AB-12"_s << u"AB-12"_s;
    // The first 13 digits, 1234567890123, would need the check digit 8, so nothing is cut off.
    QTest::newRow("18 digits that are no EAN with add-on")
        << u"123456789012345678"_s << u"123456789012345678"_s;
}

void TestBarcodeForms::newProductCode()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(barcodeForNewProduct(code), expected);
}

// --- the lookup over a real file ---------------------------------------------------------------

void TestBarcodeForms::lookup_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("form"); // "" when nothing is found
    QTest::newRow("exact") << u"9785389010062"_s << u" 9785389010062 "_s << u"exact"_s;
    QTest::newRow("hyphens typed") << u"9785389010062"_s << u"978-5-389-01006-2"_s << u"without-separators"_s;
    QTest::newRow("add-on scanned") << u"9785389010062"_s << u"978538901006290000"_s << u"without-add-on"_s;
    QTest::newRow("old ISBN stored") << u"538901006X"_s << u"9785389010062"_s << u"isbn-counterpart"_s;
    QTest::newRow("old ISBN typed") << u"9785389010062"_s << u"5-389-01006-x"_s << u"isbn-counterpart"_s;
    // Two steps are needed here: 978538901006290000 loses 90000, and 9785389010062 then becomes
    // 538901006X.
    QTest::newRow("old ISBN stored, add-on scanned")
        << u"538901006X"_s << u"978538901006290000"_s << u"isbn-counterpart"_s;
    // The stored code is just the last ten digits of the scanned one. Cutting off the prefix must
    // not be taken for a conversion.
    QTest::newRow("979 never as ISBN-10") << u"1032305690"_s << u"9791032305690"_s << QString();
    QTest::newRow("invalid check digit") << u"0306406152"_s << u"9780306406158"_s << QString();
    // Only the scanned code is rewritten; stored codes are compared as they are.
    QTest::newRow("hyphens stored are not guessed")
        << u"978-5-389-01006-2"_s << u"9785389010062"_s << QString();
}

void TestBarcodeForms::lookup()
{
    QFETCH(QString, stored);
    QFETCH(QString, scanned);
    QFETCH(QString, form);
    RepositoryFixture f;
    const qint64 product = f.addProduct(u"Мастер и Маргарита"_s, {}, { stored });
    // A second product makes sure the lookup picks the right row and does not merely return the
    // one there is.
    f.addProduct(u"Другая книга"_s, {}, { u"4601234567893"_s });
    const std::optional<BarcodeMatch> match = findByBarcodeForms(*f.db, scanned);
    if (form.isEmpty()) {
        QVERIFY(!match);
        return;
    }
    QVERIFY(match);
    QCOMPARE(barcodeFormName(match->form), form);
    QCOMPARE(match->row.product_id, product);
    // The match reports the form that hit, which equals the stored code and may differ from the
    // scanned one.
    QCOMPARE(match->code, stored);
}

void TestBarcodeForms::exactWinsOverEveryOtherForm()
{
    // Each of the four codes belongs to a different product; the scanned form picks its own.
    RepositoryFixture f;
    const qint64 withHyphens = f.addProduct(u"A"_s, {}, { u"978-5-389-01006-2"_s });
    const qint64 bare = f.addProduct(u"B"_s, {}, { u"9785389010062"_s });
    const qint64 old = f.addProduct(u"C"_s, {}, { u"538901006X"_s });
    const qint64 withAddOn = f.addProduct(u"D"_s, {}, { u"978538901006290000"_s });

    struct Case {
        QString scanned;
        qint64 product;
        BarcodeForm form;
    };
    const QList<Case> cases {
        { u"978-5-389-01006-2"_s, withHyphens, BarcodeForm::Exact },
        { u"9785389010062"_s, bare, BarcodeForm::Exact },
        { u"538901006X"_s, old, BarcodeForm::Exact },
        { u"978538901006290000"_s, withAddOn, BarcodeForm::Exact },
        // Without separators comes before the counterpart.
        { u"5-389-01006-X"_s, old, BarcodeForm::WithoutSeparators },
        // Without the add-on comes before the counterpart.
        { u"978538901006212"_s, bare, BarcodeForm::WithoutAddOn },
    };
    for (const Case &c : cases) {
        const std::optional<BarcodeMatch> match = findByBarcodeForms(*f.db, c.scanned);
        // The cases run in a loop and not as table rows, so the scanned code is put into the
        // failure message to tell them apart.
        QVERIFY2(match, qPrintable(c.scanned));
        QCOMPARE(match->row.product_id, c.product);
        QCOMPARE(match->form, c.form);
    }

    // Once the bare code is gone, the hyphenated scan still finds its own, and the add-on scan falls
    // through to the old ISBN.
    archiveProduct(*f.db, bare);
    QCOMPARE(findByBarcodeForms(*f.db, u"978538901006212"_s)->row.product_id, old);
    // A form that finds no product does not end the search: the next candidate is tried and
    // reported.
    QCOMPARE(findByBarcodeForms(*f.db, u"978538901006212"_s)->form, BarcodeForm::IsbnCounterpart);
}

void TestBarcodeForms::archivedFormsAreNotFound()
{
    RepositoryFixture f;
    const qint64 product = f.addProduct(u"Архивная"_s, {}, { u"538901006X"_s });
    archiveProduct(*f.db, product);
    // The counterpart 538901006X is stored, but its product is archived, so the lookup must come
    // back empty.
    QVERIFY(!findByBarcodeForms(*f.db, u"9785389010062"_s));
    QVERIFY(!findByBarcodeForms(*f.db, u"   "_s));
}

// Runs without a GUI. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestBarcodeForms)
#include "tst_barcode_forms.moc"
