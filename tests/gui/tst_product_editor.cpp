// The product editor and its stock panel over a real catalogue file: saving with its checks, the
// opening quantity, categories, roles, and receiving and writing off.

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "gui/catalogue/product_editor.h"
#include "gui/catalogue/stock_panel.h"
#include "gui/kit/display/chip.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_input.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/popup_list.h"
#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"
#include "support/catalogue_env.h"
#include "support/key_input.h"
#include "support/screen_reading.h"
#include "support/select_choice.h"
#include "support/switchable_database.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// "_data" table, so a test starts with its own CatalogueEnv and no editor. A test seeds
// m_env->data, calls open(), drives the widgets, then checks three things: the editor's signals,
// the last toast and the rows in the database. Saving runs in the background, so results are
// awaited with QTRY_ macros, while refusals made by the form itself are checked straight after
// save().
class TestProductEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void titleOnly();
    void openingQuantity();
    void minimumStock_data();
    void minimumStock();
    void duplicateBarcodesWithBlanks();
    void barcodeOfAnArchivedProduct();
    void saveTwiceAfterAddingVariant();
    void failedSaveKeepsTheDrawer();
    void existingCategoryReused();
    void cashierSeesNoFooter();
    void customFieldsByType();
    void archive();
    void threeVariants();
    void scannedCodes();
    void scannerBurstsInTheForm_data();
    void scannerBurstsInTheForm();
    void quantitiesAboveTheLimit_data();
    void quantitiesAboveTheLimit();
    void recentShowsEight();
    void panelTotalAndMark();
    void panelWriteOffBeyondStock();
    void panelOtherNeedsNote();
    void panelReceive();
    void categoryCreateEntryForOwnerOnly_data();
    void categoryCreateEntryForOwnerOnly();
    void panelKeepsUnsavedInput_data();
    void panelKeepsUnsavedInput();
    void failedReloadAfterSaveEndsBusy();
    void panelVariantsFollowCardNames();
    void longStoredTitleIsCutOnlyWhenAsked();
    void longTypedTextsAreRefused_data();
    void longTypedTextsAreRefused();
    void panelQuantityLimit_data();
    void panelQuantityLimit();
    void saveErrorInSightFieldFocused_data();
    void saveErrorInSightFieldFocused();
    void panelPostFocusesTheForm();
    void saveErrorScreens();

private:
    // A new product with four variants open and every card filled, so the form is longer than the drawer.
    void openLongForm(const QSize &window);
    ProductEditor *open(bool owner, std::optional<qint64> id, const QString &barcode = {});
    qint64 twoVariants(double a, double b);

    // Holds the database, the storage and the window of the current test. It must outlive the
    // editor and the spies, which is why cleanup() lets it go after them.
    std::unique_ptr<CatalogueEnv> m_env;
    // Set by open() and not deleted here. It is valid only while the m_env it was opened in
    // exists.
    ProductEditor *m_editor = nullptr;
    // Both spies are made anew by open(), so their counts start at zero for each opened editor and
    // cover its whole life, including saves made through the stock panel.
    std::unique_ptr<QSignalSpy> m_saved;
    std::unique_ptr<QSignalSpy> m_closed;
};

void TestProductEditor::initTestCase()
{
    // The theme is one object for the whole process, so this choice holds for the tests that
    // follow until another call changes it; saveErrorScreens() does change it and puts Light back
    // at its end.
    Theme::instance()->forceScheme(ColorScheme::Light);
}

void TestProductEditor::init()
{
    m_env = std::make_unique<CatalogueEnv>();
}

void TestProductEditor::cleanup()
{
    // The order matters: spies first, then the plain pointer, and the environment with the window
    // and database last, so nothing here still refers to an editor that is already gone.
    m_saved.reset();
    m_closed.reset();
    m_editor = nullptr;
    m_env.reset();
    // The prepared answer is static and would outlive the test. Without this, a "yes" left unused
    // by one test, as when a limit refuses the input before any question, could answer the first
    // question of the next.
    ConfirmQueue::setNextAnswerForTesting(std::nullopt);
}

// Opens the editor in a shown window and returns once its first loads are done, so callers can
// read and fill the fields at once. An empty id means a new product; a barcode may be handed over
// with it, as barcodeOfAnArchivedProduct() does.
ProductEditor *TestProductEditor::open(bool owner, std::optional<qint64> id, const QString &barcode)
{
    QWidget *window = m_env->makeWindow();
    m_env->show();
    m_editor = new ProductEditor(m_env->context(owner), id, barcode, window);
    // The spies are attached before open() is called on the editor, because a signal sent during
    // that call would otherwise be missed and the wait below would time out.
    QSignalSpy refs(m_editor, &ProductEditor::referencesLoaded);
    std::unique_ptr<QSignalSpy> loaded;
    // A new product has nothing to load, so productLoaded is awaited only when an id was given.
    if (id)
        loaded = std::make_unique<QSignalSpy>(m_editor, &ProductEditor::productLoaded);
    m_saved = std::make_unique<QSignalSpy>(m_editor, &ProductEditor::saved);
    m_closed = std::make_unique<QSignalSpy>(m_editor, &Overlay::closeRequested);
    m_editor->open();
    // On failure QTRY_COMPARE leaves the function with a bare return, which does not compile in a
    // function that returns a pointer. The lambda returns nothing, so the macro is legal there;
    // after a timeout the test is marked failed, yet open() still goes on and returns the editor.
    [&] {
        QTRY_COMPARE(refs.size(), 1);
        if (loaded)
            QTRY_COMPARE(loaded->size(), 1);
    }();
    return m_editor;
}

// Stores a product with a minimum stock of 1 and two variants, then posts one movement for each: a
// for the first, b for the second. A zero is posted as well, so the ledger has two rows whatever
// the arguments; panelOtherNeedsNote() counts on that. Negative values give a variant that is
// already below zero.
qint64 TestProductEditor::twoVariants(double a, double b)
{
    ProductRecord p;
    p.title = QStringLiteral("Мастер и Маргарита");
    p.min_stock = 1;
    // Id 0 marks a variant that is not stored yet. Prices are whole hundredths of the currency
    // unit, so 89000 stands for 890.00.
    p.variants = { { 0, QStringLiteral("Твёрдая"), {}, QStringLiteral("111"), 50000, 89000 },
        { 0, QStringLiteral("Мягкая"), {}, QStringLiteral("222"), 30000, 59000 } };
    const qint64 id = saveProduct(*m_env->data.db, p);
    const QList<qint64> v = m_env->data.variantIds(id);
    m_env->data.addMovement(v.at(0), a);
    m_env->data.addMovement(v.at(1), b);
    return id;
}

// The title is the one thing that has to be filled in. The rest falls back to defaults: pieces as
// the unit, a minimum of 0, one variant named "Основной", no barcode and zero prices.
void TestProductEditor::titleOnly()
{
    open(true, std::nullopt);
    QCOMPARE(m_editor->title(), texts::product::new_());
    m_editor->titleInput()->setText(QStringLiteral("Азбука"));
    // Return in the title box saves just as the button does. A new product also closes the drawer,
    // while saving a stored one leaves it open, see saveTwiceAfterAddingVariant().
    QTest::keyClick(m_editor->titleInput()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_closed->size(), 1);
    QCOMPARE(m_saved->size(), 1);
    QCOMPARE(m_env->lastToast(), QStringLiteral("Товар добавлен: Азбука"));
    const QList<StockRow> rows = listStock(*m_env->data.db);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().unit, QStringLiteral("pcs"));
    QCOMPARE(rows.first().min_stock, 0.0);
    QCOMPARE(rows.first().variant_name, QStringLiteral("Основной"));
    QVERIFY(!rows.first().barcode);
    QCOMPARE(rows.first().sale_price, 0);
    QCOMPARE(rows.first().purchase_price, 0);
    // An opening quantity left blank writes no movement at all, not one of zero.
    QCOMPARE(m_env->data.count(QStringLiteral("stock_movements")), 0);
}

// An opening quantity is booked as a receipt with one item, so the stock of a new product comes
// from the ledger like later stock does. Here 5 pieces at a typed price of 120 give qty 5.0 and
// purchase_price 12000, in hundredths.
void TestProductEditor::openingQuantity()
{
    open(true, std::nullopt);
    m_editor->titleInput()->setText(QStringLiteral("Нос"));
    m_editor->openingInput()->setText(QStringLiteral("5"));
    m_editor->purchaseInput()->setText(QStringLiteral("120"));
    m_editor->save();
    m_editor->save(); // a second click while the first runs stores nothing more
    QTRY_COMPARE(m_closed->size(), 1);
    QCOMPARE(m_env->data.count(QStringLiteral("products")), 1);
    const QList<Row> receipts = m_env->data.db->select(
        QStringLiteral("SELECT r.supplier_id, r.note, r.user_id, i.qty, i.purchase_price FROM receipts r "
                       "JOIN receipt_items i ON i.receipt_id = r.id"));
    QCOMPARE(receipts.size(), 1);
    const Row &r = receipts.first();
    // This receipt carries neither a supplier nor a user. One posted from the stock panel does
    // record the user, which panelReceive() checks.
    QVERIFY(r.value(u"supplier_id").isNull());
    QVERIFY(r.value(u"user_id").isNull());
    // A missing note may be stored as NULL or as an empty text; both are accepted.
    QVERIFY(r.value(u"note").isNull() || r.value(u"note").toString().isEmpty());
    QCOMPARE(r.value(u"qty").toDouble(), 5.0);
    QCOMPARE(r.value(u"purchase_price").toLongLong(), 12000);
    const StockRow row = listStock(*m_env->data.db).first();
    QCOMPARE(row.qty, 5.0);
    QCOMPARE(row.purchase_price, 12000);
}

// Comma and point both work as the decimal sign, so "2,5" and "2.5" store 2.5. Text that is no
// number is stored as 0 and does not stop the save, unlike a number above the limit in
// quantitiesAboveTheLimit().
void TestProductEditor::minimumStock_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("comma") << QStringLiteral("2,5") << 2.5;
    QTest::newRow("point") << QStringLiteral("2.5") << 2.5;
    QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
}

void TestProductEditor::minimumStock()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    open(true, std::nullopt);
    m_editor->titleInput()->setText(QStringLiteral("Мёд"));
    m_editor->minStockInput()->setText(typed);
    m_editor->save();
    QTRY_COMPARE(m_closed->size(), 1);
    QCOMPARE(listStock(*m_env->data.db).first().min_stock, stored);
}

// Barcodes are compared with the blanks around them removed, so "123" in the first entry and "
// 123 " in the second are the same code and the save is refused.
void TestProductEditor::duplicateBarcodesWithBlanks()
{
    open(true, std::nullopt);
    m_editor->titleInput()->setText(QStringLiteral("Кофе"));
    m_editor->barcodeInput()->setText(QStringLiteral("123"));
    m_editor->addVariant();
    QCOMPARE(m_editor->entries().size(), 2);
    // With a second entry the form switches from the single-variant fields to cards, and the first
    // entry shows the default name that would otherwise be given without being seen.
    QCOMPARE(m_editor->entries().first().name, QStringLiteral("Основной"));
    // In the lists returned by cardInputs() these tests use 0 for the name, 1 for the barcode, 2
    // for the sale price and 4 for the purchase price. A change in the order of a card's boxes has
    // to be followed here.
    m_editor->cardInputs(1).at(1)->setText(QStringLiteral("  123 "));
    m_editor->save();
    // The error is there as soon as save() returns, because a repeat within the form is found
    // without asking the database.
    QCOMPARE(m_editor->error(), texts::product::duplicateBarcode());
    QVERIFY(m_editor->errorLabel()->isVisibleTo(m_editor));
    // A write that should not happen would run in the background; the pause gives it time to land,
    // so that the zero count below proves something.
    QTest::qWait(50);
    QCOMPARE(m_env->data.count(QStringLiteral("products")), 0);
    // Removing the added entry brings back the one-variant fields with the first entry's values.
    m_editor->removeEntry(1);
    QCOMPARE(m_editor->entries().size(), 1);
    QCOMPARE(m_editor->barcodeInput()->text(), QStringLiteral("123"));
}

// An archived product still holds its barcode, so a new product cannot take it. The form cannot
// know this by itself: the refusal comes back from storage, hence the wait, and the message then
// names the code in question.
void TestProductEditor::barcodeOfAnArchivedProduct()
{
    const qint64 old
        = m_env->data.addProduct(QStringLiteral("Старый"), {}, { QStringLiteral("4006381333931") });
    archiveProduct(*m_env->data.db, old);
    open(true, std::nullopt, QStringLiteral("4006381333931"));
    // The barcode was handed over on opening, so the focus goes to the title, the next thing to
    // type.
    QVERIFY(m_editor->titleInput()->lineEdit()->hasFocus());
    m_editor->titleInput()->setText(QStringLiteral("Новый"));
    m_editor->save();
    QTRY_COMPARE(m_editor->error(), texts::product::duplicateBarcode() + QStringLiteral(": 4006381333931"));
    QVERIFY(!m_editor->isBusy());
    // The one row is the archived product; the refused one left nothing behind.
    QCOMPARE(m_env->data.count(QStringLiteral("products")), 1);
}

// Saving a stored product keeps the drawer open and reloads it. The reload is what gives the added
// variant its id: without it the next save would send the variant with id 0 again and insert it a
// second time, giving three variants where two are expected.
void TestProductEditor::saveTwiceAfterAddingVariant()
{
    const qint64 id = m_env->data.addProduct(QStringLiteral("Азбука"));
    open(true, id);
    QCOMPARE(m_editor->title(), QStringLiteral("Азбука"));
    m_editor->addVariant();
    m_editor->cardInputs(1).at(0)->setText(QStringLiteral("Мягкая"));
    // Created after open() has seen the first load, so it counts reloads alone: one after the
    // first save and two after the next.
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    m_editor->save();
    // This call comes while the first save is still running and is ignored, which is why a single
    // reload is expected.
    m_editor->save();
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_env->lastToast(), texts::product::saved());
    QVERIFY(m_editor->entries().at(1).id != 0);
    m_editor->save();
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(m_env->data.variantIds(id).size(), 2);
    QCOMPARE(m_closed->size(), 0);
    // An emptied title names the drawer by its purpose and cannot be saved.
    m_editor->titleInput()->setText(QString());
    // The drawer's title follows the unsaved text of the title box, and falls back to the general
    // wording when the box is empty.
    QCOMPARE(m_editor->title(), texts::product::edit());
    m_editor->save();
    QCOMPARE(m_editor->error(), texts::product::titleRequired());
}

void TestProductEditor::failedSaveKeepsTheDrawer()
{
    // The trigger makes SQLite abort the insert with a known message, so the failure happens
    // inside the database, after the form's own checks have passed. The toast must carry that
    // message, and the typed title must remain for another try.
    m_env->data.db->execute(QStringLiteral(
        "CREATE TRIGGER no_products BEFORE INSERT ON products BEGIN SELECT RAISE(ABORT, 'диск полон'); END"));
    open(true, std::nullopt);
    m_editor->titleInput()->setText(QStringLiteral("Азбука"));
    m_editor->save();
    QTRY_VERIFY(!m_editor->isBusy());
    QTRY_VERIFY(m_env->lastToast().startsWith(QStringLiteral("Не удалось сохранить товар: ")));
    QVERIFY(m_env->lastToast().contains(QStringLiteral("диск полон")));
    // One failure gives one toast; neither a second message nor a success message may appear
    // beside it.
    QCOMPARE(ToastHost::forWindow(m_env->window.get())->toasts().size(), 1);
    QCOMPARE(m_closed->size(), 0);
    QCOMPARE(m_saved->size(), 0);
    QCOMPARE(m_editor->titleInput()->text(), QStringLiteral("Азбука"));
}

// Entering the name of a category that already exists selects the stored one and adds no
// duplicate. The value of the select is the category's id as text, so it is compared with the id
// returned by createCategory().
void TestProductEditor::existingCategoryReused()
{
    const qint64 prose = createCategory(*m_env->data.db, QStringLiteral("Проза"));
    open(true, std::nullopt);
    SelectInput *category = m_editor->categorySelect();
    category->startCreate();
    category->createBox()->setText(QStringLiteral("Проза"));
    QTest::keyClick(category->createBox()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(category->value(), QString::number(prose));
    QVERIFY(!category->isCreating());
    QCOMPARE(m_env->data.count(QStringLiteral("categories")), 1);
    // The unit's text follows the unit everywhere.
    QVERIFY(chooseOption(m_editor->unitSelect(), QStringLiteral("kg")));
    QCOMPARE(m_editor->minStockInput()->unit(), QStringLiteral("кг"));
    QCOMPARE(m_editor->openingInput()->unit(), QStringLiteral("кг"));
}

// For a cashier the buttons that write do not exist at all: the accessors return null, so code
// that uses them has to check first. Return in the title box is the remaining way to a save, and
// it must do nothing either.
void TestProductEditor::cashierSeesNoFooter()
{
    const qint64 id = twoVariants(3, 1);
    open(false, id);
    QVERIFY(!m_editor->saveButton());
    QVERIFY(!m_editor->archiveButton());
    QVERIFY(!m_editor->stockPanel()->receiveButton());
    QVERIFY(!m_editor->stockPanel()->writeOffButton());
    m_editor->titleInput()->setText(QStringLiteral("Другое название"));
    QTest::keyClick(m_editor->titleInput()->lineEdit(), Qt::Key_Return);
    // Nothing is expected to happen, so there is no signal to wait for; the pause leaves room for
    // a wrong save to show itself.
    QTest::qWait(100);
    QCOMPARE(m_saved->size(), 0);
    QCOMPARE(loadProduct(*m_env->data.db, id).title, QStringLiteral("Мастер и Маргарита"));
}

// The type of a custom field decides its control: a select for bool, then a number, a date and a
// text box. Values are kept as text exactly as typed, so the number stays "2,5" and the chosen
// bool option is "1".
void TestProductEditor::customFieldsByType()
{
    for (const char *type : { "bool", "number", "date", "text" })
        createCustomField(*m_env->data.db, QString::fromLatin1(type), QString::fromLatin1(type));
    // The indexes 0 to 3 below rely on the list coming back in the order the fields were created.
    const QList<CustomFieldRow> fields = listCustomFields(*m_env->data.db);
    const qint64 id = m_env->data.addProduct(QStringLiteral("Глобус"));
    open(true, id);
    auto *yesNo = qobject_cast<SelectInput *>(m_editor->customInput(fields.at(0).id));
    auto *number = qobject_cast<NumberInput *>(m_editor->customInput(fields.at(1).id));
    auto *date = qobject_cast<DateInput *>(m_editor->customInput(fields.at(2).id));
    auto *text = qobject_cast<TextInput *>(m_editor->customInput(fields.at(3).id));
    QVERIFY(yesNo && number && date && text);
    // The list has one more option than yes and no: the empty one, selected at first, so a field
    // nobody answered differs from an answered "no".
    QCOMPARE(yesNo->options().size(), 3);
    QCOMPARE(yesNo->currentLabel(), texts::common::none());
    QVERIFY(chooseOption(yesNo, QStringLiteral("1")));
    number->setText(QStringLiteral("2,5"));
    text->setText(QStringLiteral("Синий"));
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    m_editor->save();
    QTRY_COMPARE(loaded.size(), 1);
    const ProductRecord stored = loadProduct(*m_env->data.db, id);
    QCOMPARE(stored.custom.value(fields.at(0).id), QStringLiteral("1"));
    QCOMPARE(stored.custom.value(fields.at(1).id), QStringLiteral("2,5"));
    QCOMPARE(stored.custom.value(fields.at(3).id), QStringLiteral("Синий"));
    // The date was never edited, so it has no entry.
    QVERIFY(!stored.custom.contains(fields.at(2).id));
    // Read after the reload, so this shows that the stored value finds its way back into the
    // control.
    QCOMPARE(yesNo->value(), QStringLiteral("1"));
}

// Archiving reports through the same two signals as a save, saved and closeRequested. The second
// call comes while the first runs and must not give a second signal. The product then leaves the
// stock list, though its row stays in the database and keeps its barcode.
void TestProductEditor::archive()
{
    const qint64 id = m_env->data.addProduct(QStringLiteral("Старый атлас"));
    open(true, id);
    m_editor->archive();
    m_editor->archive();
    QTRY_COMPARE(m_closed->size(), 1);
    QCOMPARE(m_saved->size(), 1);
    QVERIFY(listStock(*m_env->data.db).isEmpty());
}

// With more than one variant the section of cards is open from the start and the single-variant
// price box is hidden. Recent movements are listed newest first: the three posted are +3, +1 and
// -1, so the first line ends in -1 and the last in +3.
void TestProductEditor::threeVariants()
{
    const qint64 id = twoVariants(3, 1);
    ProductRecord p = loadProduct(*m_env->data.db, id);
    p.variants.append({ 0, QStringLiteral("Подарочная"), {}, {}, 0, 0 });
    saveProduct(*m_env->data.db, p);
    m_env->data.addMovement(
        m_env->data.variantIds(id).at(2), -1, QStringLiteral("writeoff"), {}, QStringLiteral("other"));
    open(true, id);
    QVERIFY(m_editor->variantsSection()->isOpen());
    QCOMPARE(m_editor->entries().size(), 3);
    QVERIFY(!m_editor->saleInput()->isVisibleTo(m_editor));
    QTRY_VERIFY(m_editor->recentSection()->isVisibleTo(m_editor));
    const QStringList lines = m_editor->recentLines();
    QCOMPARE(lines.size(), 3);
    // The parts of a line are joined with "|": the kind with its reason and variant first, the
    // signed quantity last.
    QVERIFY2(lines.first().startsWith(QStringLiteral("Списание · Другое · Подарочная|")),
        qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(QStringLiteral("|-1")));
    QVERIFY(lines.last().endsWith(QStringLiteral("|+3")));
}

// What happens to a scanned code depends on a lookup in the catalogue. An unknown code fills the
// first entry's barcode after its blanks are trimmed, and a chip replaces the scan box. A known
// one asks to open the product that has it and leaves the form as it was.
void TestProductEditor::scannedCodes()
{
    const qint64 other
        = m_env->data.addProduct(QStringLiteral("Война и мир"), {}, { QStringLiteral("4006381333931") });
    open(true, std::nullopt);
    QVERIFY(m_editor->scanInput()->isVisibleTo(m_editor));
    QSignalSpy opened(m_editor, &ProductEditor::openProductRequested);
    // An unknown code becomes the first entry's barcode, shown as a chip.
    m_editor->handleCode(QStringLiteral(" 9780000000002 "));
    QTRY_COMPARE(m_editor->entries().first().barcode, QStringLiteral("9780000000002"));
    QVERIFY(m_editor->barcodeChip()->isVisibleTo(m_editor));
    QVERIFY(!m_editor->scanInput()->isVisibleTo(m_editor));
    QCOMPARE(m_editor->barcodeChip()->text(), QStringLiteral("Штрихкод: 9780000000002"));
    // A code another live product carries leads there, with a warning.
    m_editor->handleCode(QStringLiteral("4006381333931"));
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toLongLong(), other);
    QCOMPARE(m_env->lastToast(), QStringLiteral("Этот штрихкод уже есть: Война и мир"));
    QCOMPARE(m_editor->entries().first().barcode, QStringLiteral("9780000000002"));
}

// A new product takes a scan whichever of these boxes has the focus. A stored product takes it
// only in its barcode box; elsewhere its old code 4600000000011 stays and a toast names the code
// that was not taken, so that a stray scan cannot change a stored barcode.
void TestProductEditor::scannerBurstsInTheForm_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("barcodeAfter");
    QTest::addColumn<bool>("toast"); // the code was not taken, and the toast names it

    const QString code = QStringLiteral("9785521905294");
    QTest::newRow("new product, title: the barcode area takes it") << false << "title" << code << false;
    QTest::newRow("new product, purchase price: the barcode area takes it")
        << false << "purchase" << code << false;
    QTest::newRow("stored product, title: nowhere") << true << "title"
                                                    << "4600000000011" << true;
    QTest::newRow("stored product, purchase price: nowhere") << true << "purchase"
                                                             << "4600000000011" << true;
    QTest::newRow("stored product, its barcode box takes it") << true << "barcode" << code << false;
}

// A scanner used while a text or number box of the form has the focus: the box keeps its text, the
// scanner's Enter saves nothing, and the code goes where the editor takes codes. The window's listener
// stands for the stock list's.
void TestProductEditor::scannerBurstsInTheForm()
{
    QFETCH(bool, stored);
    QFETCH(QString, box);
    QFETCH(QString, barcodeAfter);
    QFETCH(bool, toast);

    const qint64 id = stored ? m_env->data.addProduct(
                          QStringLiteral("Азбука для малышей"), {}, { QStringLiteral("4600000000011") })
                             : 0;
    open(true, stored ? std::optional<qint64>(id) : std::nullopt);
    auto *listener = new ScanListener(m_env->window.get());
    // The listener sits on the same window as the editor. It must hear nothing, otherwise the page
    // behind the drawer would act on the same scan a second time.
    QSignalSpy heard(listener, &ScanListener::codeScanned);
    if (!stored)
        m_editor->titleInput()->setText(QStringLiteral("Азбука для малышей"));
    m_editor->moreSection()->setOpen(true);
    TextInput *input = box == QStringLiteral("title") ? m_editor->titleInput()
        : box == QStringLiteral("purchase")           ? static_cast<TextInput *>(m_editor->purchaseInput())
                                                      : m_editor->barcodeInput();
    input->lineEdit()->setFocus();
    QTRY_VERIFY(input->lineEdit()->hasFocus());
    const QString before = input->text();

    scanAtWindow(m_env->window.get(), QStringLiteral("9785521905294"));
    // A scan may start a lookup and, if it went wrong, a save. Both are given time to finish
    // before the checks, many of which say that something did not happen.
    m_env->storage->drain();
    QTest::qWait(50);
    QCOMPARE(m_editor->titleInput()->text(), QStringLiteral("Азбука для малышей"));
    // The barcode box is the exception: there the scan is meant to replace the text.
    if (box != QStringLiteral("barcode"))
        QCOMPARE(input->text(), before);
    QTRY_COMPARE(m_editor->entries().first().barcode, barcodeAfter);
    QCOMPARE(m_env->lastToast(),
        toast ? texts::scanGuard::codeNotTakenHere(QStringLiteral("9785521905294")) : QString());
    QCOMPARE(m_saved->size(), 0);
    QVERIFY(heard.isEmpty());
    // For a new product the count must still be 0. The title is filled in, so the Enter at the end
    // of the scan would have stored the product had it reached the box.
    QCOMPARE(m_env->data.db->select(QStringLiteral("SELECT COUNT(*) AS n FROM products"))
                 .first()
                 .value(QStringLiteral("n"))
                 .toLongLong(),
        stored ? 1 : 0);
    delete listener;
}

// The limit itself is allowed: 999999 saves and 1000000 does not. The long minimum is what a scan
// leaves in a box that already holds "1": that digit followed by the barcode 9785521905294.
void TestProductEditor::quantitiesAboveTheLimit_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<bool>("saves");

    QTest::newRow("both at the limit") << "999999"
                                       << "999999" << true;
    QTest::newRow("opening beyond") << "1000000"
                                    << "" << false;
    QTest::newRow("minimum beyond") << ""
                                    << "19785521905294" << false;
}

// An opening quantity or a minimum above 999 999 is refused under the form; nothing is written.
void TestProductEditor::quantitiesAboveTheLimit()
{
    QFETCH(QString, opening);
    QFETCH(QString, minimum);
    QFETCH(bool, saves);

    open(true, std::nullopt);
    m_editor->titleInput()->setText(QStringLiteral("Тетрадь"));
    m_editor->openingInput()->setText(opening);
    m_editor->minStockInput()->setText(minimum);
    m_editor->save();
    if (saves) {
        QTRY_COMPARE(m_saved->size(), 1);
        return;
    }
    // Set before save() returns, since the quantities are checked in the form. The storage is
    // drained afterwards so that the count of zero products is final.
    QCOMPARE(m_editor->error(), texts::scanGuard::qtyTooLarge());
    m_env->storage->drain();
    QCOMPARE(m_saved->size(), 0);
    QCOMPARE(m_env->data.db->select(QStringLiteral("SELECT COUNT(*) AS n FROM products"))
                 .first()
                 .value(QStringLiteral("n"))
                 .toLongLong(),
        0);
}

// Ten movements are posted and the list stops at the latest eight. The section appears closed, yet
// its lines can be read without opening it.
void TestProductEditor::recentShowsEight()
{
    const qint64 id = m_env->data.addProduct(QStringLiteral("Тетрадь"));
    for (int i = 1; i <= 10; ++i)
        m_env->data.addMovement(m_env->data.firstVariant(id), i);
    open(true, id);
    QTRY_VERIFY(m_editor->recentSection()->isVisibleTo(m_editor));
    QVERIFY(!m_editor->recentSection()->isOpen());
    QCOMPARE(m_editor->recentLines().size(), 8);
    QVERIFY(m_editor->recentLines().first().startsWith(QStringLiteral("Приход|")));
}

// The total is the sum over the variants, negative ones included: 3 and -1 give 2. That is above
// the stored minimum of 1, so there is no warning; with 3 typed as the minimum, 2 falls below it
// and the mark appears at once, with nothing saved.
void TestProductEditor::panelTotalAndMark()
{
    const qint64 id = twoVariants(3, -1);
    open(true, id);
    StockPanel *panel = m_editor->stockPanel();
    QCOMPARE(panel->total(), 2.0);
    QCOMPARE(panel->totalLabel()->text(), QStringLiteral("2 шт"));
    QVERIFY(!panel->lowLine()->isVisibleTo(panel));
    // The minimum follows the unsaved text.
    m_editor->minStockInput()->setText(QStringLiteral("3"));
    QVERIFY(panel->lowLine()->isVisibleTo(panel));
    QCOMPARE(panel->lowLine()->text(), QStringLiteral("Мало · минимум 3 шт"));
    QCOMPARE(panel->totalLabel()->property("tone").toString(), QStringLiteral("warn"));
}

// Writing off more than there is needs a confirmation but is allowed. With 2 in stock and 5
// written off, "no" leaves 2 and keeps the form open for a correction, while "yes" stores 2 - 5 =
// -3 and closes it.
void TestProductEditor::panelWriteOffBeyondStock()
{
    const qint64 id = twoVariants(2, 0);
    const qint64 first = m_env->data.variantIds(id).at(0);
    open(true, id);
    StockPanel *panel = m_editor->stockPanel();
    QTest::mouseClick(panel->writeOffButton(), Qt::LeftButton);
    QCOMPARE(panel->mode(), StockPanel::Mode::WriteOff);
    QVERIFY(panel->variantSelect()->isVisibleTo(panel));
    panel->qtyInput()->setText(QStringLiteral("5"));
    // The answer has to be prepared before the key press, because the question is put while the
    // write-off is being handled.
    ConfirmQueue::setNextAnswerForTesting(false);
    QTest::keyClick(panel->qtyInput()->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!panel->isBusy());
    QTest::qWait(50);
    QCOMPARE(m_env->qty(first), 2.0);
    QCOMPARE(panel->mode(), StockPanel::Mode::WriteOff);
    ConfirmQueue::setNextAnswerForTesting(true);
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    panel->submit();
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_env->qty(first), -3.0);
    QCOMPARE(m_env->lastToast(), QStringLiteral("Списано: −5"));
    QCOMPARE(panel->mode(), StockPanel::Mode::None);
    // After a posting the quantity goes back to 1, so the next one does not start from the old
    // number.
    QCOMPARE(panel->qtyInput()->text(), QStringLiteral("1"));
    // A posting emits saved as well, so that whoever listens for it can refresh. The declined
    // attempt did not add to the count.
    QCOMPARE(m_saved->size(), 1);
}

// The reason "other" makes the note compulsory, and a note of blanks counts as empty. The second
// variant has 0 in stock and the quantity is left at its default of 1, so the accepted write-off
// ends at -1.
void TestProductEditor::panelOtherNeedsNote()
{
    const qint64 id = twoVariants(2, 0);
    const qint64 second = m_env->data.variantIds(id).at(1);
    open(true, id);
    StockPanel *panel = m_editor->stockPanel();
    panel->toggleMode(StockPanel::Mode::WriteOff);
    // The options of the variant list are valued by position, not by database id: "1" is the
    // second variant.
    QVERIFY(chooseOption(panel->variantSelect(), QStringLiteral("1")));
    QVERIFY(chooseOption(panel->reasonSelect(), QStringLiteral("other")));
    QCOMPARE(panel->noteInput()->lineEdit()->placeholderText(), texts::writeoff::noteRequired());
    panel->noteInput()->setText(QStringLiteral("   "));
    // The accepted write-off goes below zero and will need this "yes". The first submit is refused
    // for its note before any question is put.
    ConfirmQueue::setNextAnswerForTesting(true);
    panel->submit();
    QCOMPARE(m_env->lastToast(), texts::writeoff::noteRequired());
    QTest::qWait(50);
    // These two rows are the movements posted by twoVariants(); the refused write-off added none.
    QCOMPARE(m_env->data.count(QStringLiteral("stock_movements")), 2);
    panel->noteInput()->setText(QStringLiteral("Подарили"));
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    panel->submit();
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_env->qty(second), -1.0);
    // The chosen variant survives the reload after the posting, so several postings for one
    // variant need no new choice.
    QCOMPARE(panel->chosen(), 1);
}

// A receipt takes its purchase price from the card as it stands, saved or not: the typed 150 shows
// in the panel and is stored as 15000 with the receipt item, in place of the price the variant was
// stored with.
void TestProductEditor::panelReceive()
{
    const qint64 id = twoVariants(0, 0);
    const qint64 first = m_env->data.variantIds(id).at(0);
    open(true, id);
    StockPanel *panel = m_editor->stockPanel();
    // Typed and deliberately not saved; index 4 is the card's purchase price.
    m_editor->cardInputs(0).at(4)->setText(QStringLiteral("150"));
    QTest::mouseClick(panel->receiveButton(), Qt::LeftButton);
    QStringList lines;
    for (QLabel *l : panel->qtyField()->findChildren<QLabel *>())
        lines << l->text();
    QVERIFY2(lines.contains(QStringLiteral("Закупочная цена: ") + formatMoney(15000)),
        qPrintable(lines.join(u'|')));
    panel->qtyInput()->setText(QStringLiteral("2"));
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_env->lastToast(), QStringLiteral("Приход проведён: +2"));
    QCOMPARE(m_env->qty(first), 2.0);
    QCOMPARE(m_env->data.db->select(QStringLiteral("SELECT purchase_price FROM receipt_items"))
                 .first()
                 .value(u"purchase_price")
                 .toLongLong(),
        15000);
    QCOMPARE(m_env->data.db->select(QStringLiteral("SELECT user_id FROM receipts"))
                 .first()
                 .value(u"user_id")
                 .toLongLong(),
        m_env->ownerId);
    QCOMPARE(panel->mode(), StockPanel::Mode::None);
}

void TestProductEditor::categoryCreateEntryForOwnerOnly_data()
{
    QTest::addColumn<bool>("owner");
    QTest::newRow("owner") << true;
    QTest::newRow("cashier") << false;
}

// Creating a category writes it: the category list offers "Новая категория" to the owner only.
void TestProductEditor::categoryCreateEntryForOwnerOnly()
{
    QFETCH(bool, owner);
    createCategory(*m_env->data.db, QStringLiteral("Проза"));
    const qint64 id = twoVariants(1, 1);
    open(owner, id);
    QTest::mouseClick(m_editor->moreSection()->trigger(), Qt::LeftButton);
    QTRY_VERIFY(m_editor->moreSection()->isOpen());
    SelectInput *category = m_editor->categorySelect();
    QTest::mouseClick(category, Qt::LeftButton);
    QTRY_VERIFY(category->isListOpen());
    QStringList items;
    for (const PopupItem &item : category->list()->items())
        items << item.text;
    // The expected value is the role itself: the entry is in the list for the owner and missing
    // for the cashier.
    QCOMPARE(items.contains(texts::product::newCategory()), owner);
    QVERIFY(items.contains(QStringLiteral("Проза")));

    // From the keyboard too: the last entry of the list is the last category.
    QTest::keyClick(category->list(), Qt::Key_End);
    QTest::keyClick(category->list(), Qt::Key_Return);
    QCOMPARE(category->isCreating(), owner);
    QTest::qWait(50);
    QCOMPARE(m_env->data.count(QStringLiteral("categories")), 1);
}

void TestProductEditor::panelKeepsUnsavedInput_data()
{
    QTest::addColumn<bool>("receive");
    QTest::newRow("Принять") << true;
    QTest::newRow("Списать") << false;
}

// Receiving or writing off touches only the stock: what the owner typed in the form and has not saved
// stays, and the quantities follow the ledger.
void TestProductEditor::panelKeepsUnsavedInput()
{
    QFETCH(bool, receive);
    const qint64 id = twoVariants(2, 0);
    const qint64 first = m_env->data.variantIds(id).at(0);
    open(true, id);
    QLineEdit *title = m_editor->titleInput()->lineEdit();
    QTest::mouseClick(title, Qt::LeftButton);
    // A click puts the cursor where the mouse hits; End makes sure the addition goes after the
    // existing title.
    QTest::keyClick(title, Qt::Key_End);
    typeText(title, QStringLiteral(" (подарочное)"));
    QLineEdit *sale = m_editor->cardInputs(0).at(2)->lineEdit();
    QTest::mouseClick(sale, Qt::LeftButton);
    QTest::keyClick(sale, Qt::Key_A, Qt::ControlModifier);
    typeText(sale, QStringLiteral("950"));

    StockPanel *panel = m_editor->stockPanel();
    QTest::mouseClick(receive ? panel->receiveButton() : panel->writeOffButton(), Qt::LeftButton);
    QLineEdit *qty = panel->qtyInput()->lineEdit();
    QTest::keyClick(qty, Qt::Key_A, Qt::ControlModifier);
    typeText(qty, QStringLiteral("1"));
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_env->qty(first), receive ? 3.0 : 1.0);

    QCOMPARE(m_editor->titleInput()->text(), QStringLiteral("Мастер и Маргарита (подарочное)"));
    QCOMPARE(m_editor->cardInputs(0).at(2)->text(), QStringLiteral("950"));
    QCOMPARE(m_editor->entries().at(0).sale, QStringLiteral("950"));
    // A missing quantity becomes -1, which equals neither expected result, so it cannot pass as a
    // match. From 2 in stock the expected values are 3 after receiving and 1 after writing off.
    QCOMPARE(m_editor->entries().at(0).qty.value_or(-1), receive ? 3.0 : 1.0);
    QCOMPARE(panel->total(), receive ? 3.0 : 1.0);
    QCOMPARE(m_saved->size(), 1);
    // Nothing of the form is stored until the owner saves it.
    QCOMPARE(loadProduct(*m_env->data.db, id).title, QStringLiteral("Мастер и Маргарита"));
    QTest::mouseClick(m_editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(loadProduct(*m_env->data.db, id).title, QStringLiteral("Мастер и Маргарита (подарочное)"));
    // The typed 950 is stored in hundredths as 95000, which shows that the text kept through the
    // posting is also what the save reads.
    QCOMPARE(loadProduct(*m_env->data.db, id).variants.at(0).sale_price, 95000);
}

// The save went in but the reload after it failed: the toast says so and the editor is not stuck in
// its busy state; the next save goes in.
void TestProductEditor::failedReloadAfterSaveEndsBusy()
{
    // The flag is shared between the test and the database object that the storage creates for
    // itself. Shared ownership keeps it alive for both, and the atomic lets it be switched while
    // the storage is at work.
    auto failing = std::make_shared<std::atomic_bool>(false);
    // SQLite tells the path of its own file here, so the replacement storage opens the same
    // catalogue that m_env->data reads and writes.
    const QString path
        = m_env->data.db->select(QStringLiteral("PRAGMA database_list")).first().value(u"file").toString();
    // Has to happen before open(), which hands the environment's context to the editor; an editor
    // opened earlier would not be working with the switchable database.
    m_env->storage = std::make_unique<Storage>(
        [path, failing] { return std::make_unique<SwitchableDatabase>(HostDatabase::open(path), failing); });
    const qint64 id = twoVariants(1, 1);
    open(true, id);
    // Reads fail from the moment the save has gone in.
    connect(m_editor, &ProductEditor::saved, this, [failing] { *failing = true; });
    QLineEdit *title = m_editor->titleInput()->lineEdit();
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_End);
    typeText(title, QStringLiteral(" 1"));
    QTest::keyClick(title, Qt::Key_Return);
    QTRY_COMPARE(m_saved->size(), 1);
    // The wording of the cause is left open: a toast counts when it begins with the message for a
    // product that could not be loaded.
    auto said = [this] {
        for (const Toast *toast : ToastHost::forWindow(m_env->window.get())->toasts()) {
            if (toast->text().startsWith(texts::errors::productNotLoaded(QString())))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(said());
    QTRY_VERIFY(!m_editor->isBusy());

    *failing = false;
    // Left connected, the second save would switch the failures on again and its own reload would
    // fail too.
    disconnect(m_editor, &ProductEditor::saved, this, nullptr);
    // The cursor is still behind the "1" typed earlier, so the title now ends in " 12".
    typeText(title, QStringLiteral("2"));
    QTest::mouseClick(m_editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_saved->size(), 2);
    QCOMPARE(loadProduct(*m_env->data.db, id).title, QStringLiteral("Мастер и Маргарита 12"));
    QTRY_VERIFY(!m_editor->isBusy());
}

// The stock panel names the variants as their cards do now, saved or not.
void TestProductEditor::panelVariantsFollowCardNames()
{
    const qint64 id = twoVariants(1, 1);
    open(true, id);
    QLineEdit *name = m_editor->cardInputs(1).at(0)->lineEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeText(name, QStringLiteral("Карманная"));
    StockPanel *panel = m_editor->stockPanel();
    QTest::mouseClick(panel->receiveButton(), Qt::LeftButton);
    SelectInput *variant = panel->variantSelect();
    QVERIFY(variant->isVisibleTo(panel));
    QStringList labels;
    for (const SelectOption &o : variant->options())
        labels << o.label;
    // The first label comes from the stored name, the second from the text just typed into its
    // card, in the order of the cards. Choosing the second must still give position 1.
    QCOMPARE(labels, (QStringList { QStringLiteral("Твёрдая"), QStringLiteral("Карманная") }));
    QTest::mouseClick(variant, Qt::LeftButton);
    QTRY_VERIFY(variant->isListOpen());
    QCOMPARE(variant->list()->items().at(1).text, QStringLiteral("Карманная"));
    QTest::keyClick(variant->list(), Qt::Key_End);
    QTest::keyClick(variant->list(), Qt::Key_Return);
    QCOMPARE(variant->currentLabel(), QStringLiteral("Карманная"));
    QCOMPARE(panel->chosen(), 1);
}

// A title stored before texts had a limit is shown whole, and saving asks before cutting it: a "no"
// stores nothing, a "yes" stores the first 32 767 characters.
void TestProductEditor::longStoredTitleIsCutOnlyWhenAsked()
{
    const QString longTitle = QString(100000, QChar(u'к'));
    const qint64 id = m_env->data.addProduct(QStringLiteral("Азбука"));
    // Written with plain SQL so that the limits applied on saving do not touch the 100 000
    // characters.
    m_env->data.db->execute(QStringLiteral("UPDATE products SET title = ? WHERE id = ?"), { longTitle, id });
    open(true, id);
    // QLineEdit cuts its text at 32 767 characters by default, so this holds only while the box
    // allows more. With the default, opening the drawer would already shorten the title and the
    // question on saving would come too late.
    QCOMPARE(m_editor->titleInput()->text(), longTitle);

    auto storedTitle = [&] {
        return m_env->data.db->select(QStringLiteral("SELECT title FROM products WHERE id = ?"), { id })
            .first()
            .value(u"title")
            .toString();
    };
    // The title has not been edited, so the editor asks before cutting it. A text that was typed
    // or changed is refused without a question, see longTypedTextsAreRefused().
    ConfirmQueue::setNextAnswerForTesting(false);
    m_editor->save();
    QTRY_VERIFY(!m_editor->isBusy());
    QTest::qWait(50);
    QCOMPARE(m_saved->size(), 0);
    QCOMPARE(storedTitle(), longTitle);
    QCOMPARE(m_editor->titleInput()->text(), longTitle);

    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    ConfirmQueue::setNextAnswerForTesting(true);
    m_editor->save();
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(m_saved->size(), 1);
    QCOMPARE(storedTitle(), longTitle.left(32767));
}

// A text typed or changed in the form beyond the limit is refused with a message, nothing is stored,
// and the form keeps it whole.
void TestProductEditor::longTypedTextsAreRefused_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("field"); // 0 title, 1 author, 2 SKU
    QTest::addColumn<QString>("label");
    QTest::newRow("new title") << false << 0 << QStringLiteral("Название");
    QTest::newRow("new author") << false << 1 << QStringLiteral("Автор");
    QTest::newRow("stored title") << true << 0 << QStringLiteral("Название");
    QTest::newRow("stored SKU") << true << 2 << QStringLiteral("Артикул");
}
void TestProductEditor::longTypedTextsAreRefused()
{
    QFETCH(bool, stored);
    QFETCH(int, field);
    QFETCH(QString, label);
    std::optional<qint64> id;
    if (stored)
        id = m_env->data.addProduct(QStringLiteral("Азбука"));
    open(true, id);
    if (!stored)
        m_editor->titleInput()->setText(QStringLiteral("Азбука"));
    // Title and author have accessors of their own; the null stands for the SKU, which is looked
    // up below.
    TextInput *input = field == 0 ? m_editor->titleInput() : field == 1 ? m_editor->authorInput() : nullptr;
    if (!input) {
        m_editor->moreSection()->setOpen(true);
        input = m_editor->findChildren<TextInput *>().value(0);
        // The box is found through the label of the field around it, the same word that the error
        // message is expected to start with.
        for (Field *f : m_editor->findChildren<Field *>()) {
            if (f->label() == label)
                input = qobject_cast<TextInput *>(f->control());
        }
    }
    QVERIFY(input);
    // One character more than the limit of 32 767, the shortest text that must be refused.
    const QString tooLong = QString(32768, QChar(u'ы'));
    // As a paste arrives: in one go.
    input->lineEdit()->selectAll();
    input->lineEdit()->insert(tooLong);
    // The box has to keep the extra character. If it dropped it silently, the text would fit the
    // limit, the save would go in and the owner would not learn that something was cut.
    QCOMPARE(input->text(), tooLong);
    m_editor->save();
    QCOMPARE(m_editor->error(), label + QStringLiteral(": Не длиннее 32 767 символов (сейчас 32768)."));
    QTest::qWait(50);
    QCOMPARE(m_saved->size(), 0);
    QCOMPARE(m_env->data.count(QStringLiteral("products")), stored ? 1 : 0);
    if (stored) {
        QCOMPARE(
            m_env->data.db->select(QStringLiteral("SELECT title FROM products")).first().at(0).toString(),
            QStringLiteral("Азбука"));
    }
    QCOMPARE(input->text(), tooLong);
}

void TestProductEditor::panelQuantityLimit_data()
{
    QTest::addColumn<bool>("writeOff");
    QTest::addColumn<QString>("qty");
    // The first row is one above the limit. The second is the default quantity "1" with a scanned
    // barcode behind it, as happens when a scanner is used while the quantity box has the focus.
    QTest::newRow("receive 1 000 000") << false << "1000000";
    QTest::newRow("write off a barcode") << true << "19785521905294";
}

// Receiving or writing off more than 999 999 is refused with the reason; the stock stays.
void TestProductEditor::panelQuantityLimit()
{
    QFETCH(bool, writeOff);
    QFETCH(QString, qty);
    const qint64 id = twoVariants(5, 0);
    const qint64 first = m_env->data.variantIds(id).at(0);
    open(true, id);
    StockPanel *panel = m_editor->stockPanel();
    QTest::mouseClick(writeOff ? panel->writeOffButton() : panel->receiveButton(), Qt::LeftButton);
    panel->qtyInput()->setText(qty);
    // With a "yes" ready, a question about writing off more than the stock would not hold the
    // posting back. What keeps the stock at 5 is therefore the limit itself.
    ConfirmQueue::setNextAnswerForTesting(true);
    QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
    QCOMPARE(m_env->lastToast(), texts::scanGuard::qtyTooLarge());
    m_env->storage->drain();
    QCOMPARE(m_env->qty(first), 5.0);
}

// Fills the form so that it would save as it is; the callers then spoil one thing. The cards get
// the barcodes 460000000000 to 460000000003, and the tests rely on that: 460000000001 in the last
// card repeats the second one, and a stored product with 460000000003 collides with the last.
void TestProductEditor::openLongForm(const QSize &window)
{
    open(true, std::nullopt);
    m_env->window->resize(window);
    m_editor->titleInput()->setText(QStringLiteral("Блокнот А5"));
    // The form starts with one entry, so three more make four.
    for (int i = 0; i < 3; ++i)
        m_editor->addVariant();
    for (int i = 0; i < 4; ++i) {
        m_editor->cardInputs(i).at(0)->setText(QStringLiteral("Вариант %1").arg(i + 1));
        m_editor->cardInputs(i).at(1)->setText(QStringLiteral("46000000000%1").arg(i));
    }
    // Lets the layout settle after the resize and the new cards, so that scrolling to an error
    // works with final positions.
    QTest::qWait(50);
}

// fault: 0 title, 1 the last card's barcode, 2 the minimum stock (in the closed "more" section).
void TestProductEditor::saveErrorInSightFieldFocused_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QSize>("window");
    // A code held by a stored product is named in the message; a repeat within the form gives the
    // plain message without it.
    const QString taken = texts::product::duplicateBarcode() + QStringLiteral(": 460000000003");
    // Four causes at two window sizes make eight rows; the width is added to the row's name to
    // tell them apart.
    for (const QSize size : { QSize(1280, 800), QSize(1024, 640) }) {
        const QByteArray at = QByteArray::number(size.width());
        QTest::newRow("no title " + at)
            << QStringLiteral("title") << texts::product::titleRequired() << 0 << size;
        QTest::newRow("repeated in the form " + at)
            << QStringLiteral("repeated") << texts::product::duplicateBarcode() << 1 << size;
        QTest::newRow("held by a stored product " + at) << QStringLiteral("stored") << taken << 1 << size;
        QTest::newRow("minimum too large " + at)
            << QStringLiteral("minimum") << texts::scanGuard::qtyTooLarge() << 2 << size;
    }
}

void TestProductEditor::saveErrorInSightFieldFocused()
{
    QFETCH(QString, cause);
    QFETCH(QString, error);
    QFETCH(int, fault);
    QFETCH(QSize, window);
    // Stored before the save, with the same code that openLongForm() gives to the last card.
    if (cause == u"stored")
        m_env->data.addProduct(QStringLiteral("Другой"), {}, { QStringLiteral("460000000003") });
    openLongForm(window);
    if (cause == u"title")
        m_editor->titleInput()->setText(QString());
    if (cause == u"repeated")
        m_editor->cardInputs(3).at(1)->setText(QStringLiteral("460000000001"));
    if (cause == u"minimum")
        m_editor->minStockInput()->setText(QStringLiteral("1000000"));
    // The focus starts away from the faulty field, so finding it there afterwards shows that the
    // editor moved it.
    m_editor->saveButton()->setFocus();
    m_editor->save();
    // Three of the causes are found at once in the form, but the code of a stored product is
    // reported by the storage, so this has to wait.
    QTRY_COMPARE(m_editor->error(), error);
    QTest::qWait(50);
    // The whole error is painted, not scrolled away below the cards.
    QLabel *label = m_editor->errorLabel();
    // visibleRegion() leaves out what the scroll area clips, so its bounds equal the label's own
    // rectangle only when the label lies in view as a whole.
    QCOMPARE(label->visibleRegion().boundingRect(), label->rect());
    QWidget *expected = fault == 0 ? m_editor->titleInput()->lineEdit()
        : fault == 1               ? m_editor->cardInputs(3).at(1)->lineEdit()
                                   : m_editor->minStockInput()->lineEdit();
    QCOMPARE(QApplication::focusWidget(), expected);
    // The focused field must be in view together with the error. For the minimum this also means
    // that the closed section around it was opened.
    QVERIFY(!expected->visibleRegion().isEmpty());
    QCOMPARE(m_env->data.count(QStringLiteral("products")), cause == u"stored" ? 1 : 0);
}

// After a receipt in the panel its form closes; the focus goes back to the editor's first input,
// not to the panel's button.
void TestProductEditor::panelPostFocusesTheForm()
{
    const qint64 id = twoVariants(0, 0);
    open(true, id);
    StockPanel *panel = m_editor->stockPanel();
    QTest::mouseClick(panel->receiveButton(), Qt::LeftButton);
    // Opening the panel's form puts the cursor into the quantity.
    QCOMPARE(QApplication::focusWidget(), panel->qtyInput()->lineEdit());
    panel->qtyInput()->setText(QStringLiteral("2"));
    QSignalSpy loaded(m_editor, &ProductEditor::productLoaded);
    // The submit button has the focus when the posting closes the form around it. Space presses it
    // from the keyboard, as someone working without a mouse would.
    panel->submitButton()->setFocus();
    QTest::keyClick(panel->submitButton(), Qt::Key_Space);
    QTRY_COMPARE(panel->mode(), StockPanel::Mode::None);
    QCOMPARE(QApplication::focusWidget(), m_editor->titleInput()->lineEdit());
}

// Pictures of a failed save with many variants, both schemes, at the window's usual and least size.
void TestProductEditor::saveErrorScreens()
{
    for (const QSize size : { QSize(1280, 800), QSize(1024, 640) }) {
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            // Made after the scheme is set, so the window is built in it. The old environment goes
            // with its editor, and m_editor and both spies are stale until openLongForm() replaces
            // them; nothing may use them in between.
            m_env = std::make_unique<CatalogueEnv>();
            openLongForm(size);
            // Repeats the code of the second card, so the error is there when save() returns and
            // the picture needs no waiting.
            m_editor->cardInputs(3).at(1)->setText(QStringLiteral("460000000001"));
            m_editor->save();
            // The name tells size and scheme apart, for example editor-save-error-1280-light. This
            // test compares nothing; its result is the four pictures.
            screenReading::shoot(m_env->window.get(), "QELBO_EDITOR_SHOTS",
                QStringLiteral("editor-save-error-%1-%2")
                    .arg(size.width())
                    .arg(scheme == ColorScheme::Light ? QStringLiteral("light") : QStringLiteral("dark")));
        }
    }
    // Undoes the last round, which leaves the process-wide theme dark.
    Theme::instance()->forceScheme(ColorScheme::Light);
}

QTEST_MAIN(TestProductEditor)
#include "tst_product_editor.moc"
