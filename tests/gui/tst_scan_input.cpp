// The scan-and-search field over a real catalogue file: suggestions, the Enter rule in its three modes,
// scanners typing into it and elsewhere in the window, the camera and image files.

#include "core/base/texts.h"
#include "core/scanning/frame_source.h"
#include "core/scanning/scan_burst.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/menu_button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/popups/popup_list.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/scanning/camera_scanner.h"
#include "gui/scanning/scan_input.h"
#include "support/key_input.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <utility>

namespace {

// Fake time shared by the whole run. ScanBurst reads it through the clock installed in
// initTestCase, and it moves forward only when scannerKey or scan adds to it, so key spacing does
// not depend on how fast the machine runs. It is not reset between tests.
qint64 g_now = 1000;

QString dataFile(const char *name)
{
    return QStringLiteral(QELBO_SCAN_DATA "/") + QLatin1String(name);
}

// Stores a product with a single variant. The price is in hundredths of a rouble: 1000 is later
// shown as 10,00 ₽. No stock is set, which is why the suggestions read "0 шт".
void addProduct(
    Database &db, const QString &title, const QString &author, const QString &barcode, qint64 price)
{
    ProductRecord product;
    product.title = title;
    product.author = author;
    VariantRecord variant;
    variant.name = QStringLiteral("Основной");
    variant.barcode = barcode;
    variant.sale_price = price;
    product.variants << variant;
    saveProduct(db, product);
}

// A key as a scanner presses it, through the window as the window system delivers it.
void scannerKey(QWidget *window, int qtKey, const QString &text, quint32 scanCode = 0,
    Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Each press comes 8 clock units after the one before, and its release shares that time.
    // Without this step the keys would all carry the same time.
    g_now += 8;
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, scanCode, 0, 0, text);
    // Sending to the window handle rather than to a widget lets Qt route the key to whatever has
    // the focus, past any filters on the way. The handle is null until the window has been shown,
    // so build() must come first.
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, scanCode, 0, 0, text);
    QCoreApplication::sendEvent(window->windowHandle(), &release);
}

// Plays a whole scan into the window: a pause, the characters, then Return. For the 13 digits of
// 4006381333931 that is 14 presses, or 112 clock units after the pause.
void scan(QWidget *window, const QString &code)
{
    // The long pause cuts this scan off from earlier keys, so two scans in a row are not read as
    // one burst.
    g_now += 1000;
    // The character codes of 0 to 9 equal Qt::Key_0 to Qt::Key_9, so '4' becomes Key_4. Other
    // characters go as Key_unknown and are carried by their text alone.
    for (QChar c : code)
        scannerKey(window, c.isDigit() ? int(c.unicode()) : int(Qt::Key_unknown), QString(c));
    scannerKey(window, Qt::Key_Return, QStringLiteral("\r"));
}

// Returns an empty string while there is no toast, so a QTRY_COMPARE can keep polling until one
// appears.
QString lastToast(QWidget *window)
{
    const QList<Toast *> toasts = ToastHost::forWindow(window)->toasts();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

// Emits a picture whether or not it is on, and keeps its state in itself. It dies with its dialog,
// so the camera test holds it through a QPointer and checks that before reading the flag.
class FakeCamera : public FrameSource {
public:
    void start() override { on = true; }
    void stop() override { on = false; }
    void show(const QImage &image) { Q_EMIT frameReady(image); }
    bool on = false;
};

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function and each data
// row. The catalogue and its Storage are shared by all tests, while every test builds its own
// window, so a test must not change the products.
class TestScanInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void suggestsAfterRest();
    void arrowsAndEscape();
    void enterRule_data();
    void enterRule();
    void mouseDownPicksWithoutTakingFocus();
    void focusLossRemovesSuggestions();
    void latestSearchWins();
    void scannerIntoTheFieldWithRussianLayout();
    void globalScanLeavesOtherFieldsAlone();
    void scanInsideAModalIsTakenBack();
    void rejectedCodeIsReplacedByTheNextScan();
    void imageFiles();
    void camera();

private:
    // A window with the field and a quantity box; the field records what it hands over.
    void build(bool pick, bool code, bool global = false);

    // Declared before the storage and the window because members are destroyed in reverse order:
    // the window goes first, then the storage it uses, then the directory with the database file.
    QTemporaryDir m_dir;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window as its child. It has to be cleared whenever the window is destroyed
    // early.
    ScanInput *m_input = nullptr;
    QLineEdit *m_qty = nullptr;
    // The spies are made by build(), and picked() and codes() dereference them without a check, so
    // neither may be called before build().
    std::unique_ptr<QSignalSpy> m_pickSpy;
    std::unique_ptr<QSignalSpy> m_codeSpy;

    // Null until the field has created its list. The code-only rows of enterRule use that to prove
    // no list was ever made.
    PopupList *suggestionList() const
    {
        return m_window->findChild<PopupList *>(QStringLiteral("scanSuggestions"));
    }
    // Opens the other-ways menu with its trigger and chooses an entry with the keys, as a user would;
    // true when the entry's action was triggered.
    bool chooseFromMenu(int row);

    // The titles of the variants picked so far, and the codes handed over.
    QStringList picked() const
    {
        // Keeps the order and any repeats, so the same product picked twice gives two entries.
        QStringList titles;
        for (const auto &args : *m_pickSpy)
            titles << args.at(0).value<StockRow>().title;
        return titles;
    }
    QStringList codes() const
    {
        QStringList handed;
        for (const auto &args : *m_codeSpy)
            handed << args.at(0).toString();
        return handed;
    }
};

// Fills the catalogue that all tests search. The barcodes overlap on purpose: 123456 is contained
// in 1234567, so an exact match can be told from a partial one.
void TestScanInput::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("qelbo.db"));
    auto db = HostDatabase::open(path);
    addProduct(*db, QStringLiteral("Война и мир"), QStringLiteral("Толстой"), QStringLiteral("4006381333931"),
        50000);
    addProduct(*db, QStringLiteral("Маленький принц"), {}, QStringLiteral("AB-12345"), 30000);
    addProduct(*db, QStringLiteral("Азбука"), {}, QStringLiteral("1234567"), 9900);
    addProduct(*db, QStringLiteral("Янтарь"), {}, QStringLiteral("123456"), 12000);
    addProduct(*db, QStringLiteral("Игрушка Data Matrix"), {}, QStringLiteral("QLB-000123"), 100);
    // Fourteen matches for one word, two more than the list shows. Zero-padding makes the titles
    // sort by number: for i = 3 the title is "Мастер 03", the barcode 770003 and the price 3000.
    for (int i = 1; i <= 14; ++i)
        addProduct(*db, QStringLiteral("Мастер %1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("Булгаков"), QStringLiteral("77000%1").arg(i), qint64(1000) * i);
    // Closes this connection before Storage opens its own from the same path. The lambda copies
    // the path because it outlives this function.
    db.reset();
    m_storage = std::make_unique<Storage>([path] { return HostDatabase::open(path); });
    ScanBurst::setClockForTesting([] { return g_now; });
}

// The spies of the previous test are still there, since cleanup drops only the window. Resetting
// them keeps old picks out of the next test.
void TestScanInput::init()
{
    m_pickSpy.reset();
    m_codeSpy.reset();
}

// Runs even when a check ended the test early. The camera factory captures a local variable of its
// test by reference, so it must not stay installed after that test.
void TestScanInput::cleanup()
{
    m_window.reset();
    m_input = nullptr;
    CameraScanner::setSourceFactoryForTesting({});
    ScanInput::setNextImageFileForTesting(std::nullopt);
}

void TestScanInput::build(bool pick, bool code, bool global)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    auto *layout = new QVBoxLayout(m_window.get());
    // Without pick the mode is CodeOnly whatever code says. With pick, code chooses between
    // PickOrCode (true) and Pick (false).
    const auto mode = !pick ? ScanInput::Mode::CodeOnly
        : code              ? ScanInput::Mode::PickOrCode
                            : ScanInput::Mode::Pick;
    m_input = new ScanInput(m_storage.get(), mode, m_window.get());
    m_pickSpy = std::make_unique<QSignalSpy>(m_input, &ScanInput::variantPicked);
    m_codeSpy = std::make_unique<QSignalSpy>(m_input, &ScanInput::codeEntered);
    m_input->setGlobal(global);
    m_input->setAutoFocus(true);
    layout->addWidget(m_input);
    m_qty = new QLineEdit(QStringLiteral("1"), m_window.get());
    layout->addWidget(m_qty);
    layout->addStretch(1);
    m_window->show();
    m_window->activateWindow();
    // A widget reports focus only while its window is active, so the activation has to be awaited
    // before the automatic focus can be checked.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(m_input->lineEdit()->hasFocus());
}

// Row 0 is the camera and row 1 the image file. Any mismatch returns false instead of failing
// here, so callers wrap the call in QVERIFY.
bool TestScanInput::chooseFromMenu(int row)
{
    auto *menu = m_window->findChild<MenuButton *>();
    if (!menu)
        return false;
    const QStringList expected { texts::scanner::fromCamera(), texts::scanner::fromImage() };
    QStringList shown;
    for (const QAction *action : menu->actions())
        shown << action->text();
    // The row numbers mean something only while the menu holds exactly these two entries in this
    // order.
    if (shown != expected)
        return false;
    QSignalSpy triggered(menu, &MenuButton::triggered);
    QSignalSpy actionTriggered(menu->actions().at(row), &QAction::triggered);
    menu->trigger()->click();
    if (!menu->isMenuOpen() || !menu->list()->hasFocus())
        return false;
    // The first entry is expected to be current when the menu opens, so row 0 needs no Down and
    // row 1 needs one.
    for (int i = 0; i < row; ++i)
        QTest::keyClick(menu->list(), Qt::Key_Down);
    QTest::keyClick(menu->list(), Qt::Key_Return);
    // Both the action and the button must have signalled exactly once, and for the same entry.
    // This is checked right after the key, without waiting.
    return !menu->isMenuOpen() && actionTriggered.size() == 1 && triggered.size() == 1
        && triggered.at(0).at(0).value<QAction *>() == menu->actions().at(row);
}

// Fourteen products match but the list stops at maxSuggestions, so it runs from "Мастер 01" to
// "Мастер 12".
void TestScanInput::suggestsAfterRest()
{
    build(true, false);
    typeText(m_input->lineEdit(), QStringLiteral("Мастер"));
    QTRY_COMPARE(m_input->suggestions().size(), ScanInput::maxSuggestions);
    QCOMPARE(m_input->highlighted(), 0);
    QCOMPARE(m_input->suggestions().first().title, QStringLiteral("Мастер 01"));
    QCOMPARE(m_input->suggestions().last().title, QStringLiteral("Мастер 12"));
    const PopupItem first = ScanInput::suggestionItem(m_input->suggestions().first());
    QCOMPARE(first.text, QStringLiteral("Мастер 01"));
    QCOMPARE(first.secondaryText, QStringLiteral("Булгаков"));
    QCOMPARE(first.detailText, QStringLiteral("0 шт · 10,00\u00a0₽"));
    auto *list = suggestionList();
    QVERIFY(list && list->isVisible());
    QVERIFY(list->height() <= ScanInput::suggestionsMaxHeight);
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), ScanInput::suggestionRowHeight);
    // A screen reader hears the whole row; the highlighted row is the selected option.
    const QModelIndex firstRow = list->model()->index(0, 0);
    QCOMPARE(firstRow.data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Мастер 01 Булгаков, 0 шт · 10,00\u00a0₽"));
    QVERIFY(list->selectionModel()->isSelected(firstRow));
    QCOMPARE(list->accessibleName(), texts::pos::scanHint());
    // The list hangs 4 px under the field, exactly as wide.
    const QRect field(m_input->mapTo(m_window.get(), QPoint()), m_input->size());
    const QRect popover = list->parentWidget()->geometry();
    QCOMPARE(popover.left(), field.left());
    QCOMPARE(popover.width(), field.width());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A field at top 10 with
    // height 36 has bottom 45, so the list must start at 50.
    QCOMPARE(popover.top(), field.bottom() + 1 + 4);
    QVERIFY(m_input->lineEdit()->hasFocus());
}

// Twenty presses on twelve rows tell stopping from wrapping: a wrapping list would end at row 8
// going down and at row 3 coming back up.
void TestScanInput::arrowsAndEscape()
{
    build(true, false);
    typeText(m_input->lineEdit(), QStringLiteral("Мастер"));
    QTRY_COMPARE(m_input->suggestions().size(), 12);
    // Puts the caret in the middle of the word, so that an arrow key reaching the line edit and
    // moving it to either end would show.
    m_input->lineEdit()->setCursorPosition(3);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(m_input->lineEdit(), Qt::Key_Down);
    QCOMPARE(m_input->highlighted(), 11);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(m_input->lineEdit(), Qt::Key_Up);
    QCOMPARE(m_input->highlighted(), 0);
    QCOMPARE(m_input->lineEdit()->cursorPosition(), 3);
    QTest::keyClick(m_input->lineEdit(), Qt::Key_Escape);
    QVERIFY(m_input->suggestions().isEmpty());
    QCOMPARE(m_input->lineEdit()->text(), QStringLiteral("Мастер"));
}

// Each row gives the mode, the typed text, whether to wait for the list, how many Downs to press,
// and the outcome. An empty picked, handed or toast means that this outcome is not expected.
void TestScanInput::enterRule_data()
{
    QTest::addColumn<bool>("pick");
    QTest::addColumn<bool>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("waitForSuggestions");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("textAfter");

    // "123456" is Янтарь's barcode and part of Азбука's, which is listed first.
    QTest::newRow("exact barcode beats the highlighted suggestion")
        << true << false << "123456" << true << 0 << "Янтарь"
        << ""
        << ""
        << "";
    QTest::newRow("scanned barcode with spaces, before suggestions")
        << true << false << "  4006381333931 " << false << 0 << "Война и мир"
        << ""
        << ""
        << "";
    // The highlight starts at row 0, so two Downs reach row 2, "Мастер 03".
    QTest::newRow("no barcode: the highlighted suggestion")
        << true << false << "Мастер" << true << 2 << "Мастер 03"
        << ""
        << ""
        << "";
    QTest::newRow("pick mode: unknown code is an error, text stays")
        << true << false << "999" << false << 0 << ""
        << "" << QStringLiteral("Товар не найден: 999") << "999";
    QTest::newRow("pick-and-code: a word before its suggestions is a code")
        << true << true << "Мастер" << false << 0 << ""
        << "Мастер"
        << ""
        << "";
    QTest::newRow("pick-and-code: unknown code handed over")
        << true << true << "4600000000001" << true << 0 << ""
        << "4600000000001"
        << ""
        << "";
    QTest::newRow("pick mode: the barcode typed with hyphens")
        << true << false << "4006-3813-33931" << false << 0 << "Война и мир"
        << ""
        << ""
        << "";
    // The first 13 digits are the barcode of "Война и мир" and the last five, 90000, are the
    // add-on to be dropped.
    QTest::newRow("pick mode: the barcode scanned with its add-on")
        << true << false << "400638133393190000" << false << 0 << "Война и мир"
        << ""
        << ""
        << "";
    // Here the add-on has two digits: 460000000000812 is 4600000000008 followed by 12.
    QTest::newRow("pick-and-code: unknown code handed over without its add-on")
        << true << true << "460000000000812" << false << 0 << ""
        << "4600000000008"
        << ""
        << "";
    QTest::newRow("code-only: trimmed, no lookup") << false << true << "  4006381333931  " << false << 0 << ""
                                                   << "4006381333931"
                                                   << ""
                                                   << "";
    QTest::newRow("blank: nothing") << true << true << "   " << false << 0 << ""
                                    << ""
                                    << ""
                                    << "   ";
}

// Types the text, presses Enter twice, waits for the one expected outcome, then counts again after
// things have settled. That last count catches a second pick or code, which the waiting comparison
// would miss because it stops at the first match.
void TestScanInput::enterRule()
{
    QFETCH(bool, pick);
    QFETCH(bool, code);
    QFETCH(QString, text);
    QFETCH(bool, waitForSuggestions);
    QFETCH(int, downs);
    QFETCH(QString, picked);
    QFETCH(QString, handed);
    QFETCH(QString, toast);
    QFETCH(QString, textAfter);

    build(pick, code);
    QLineEdit *edit = m_input->lineEdit();
    typeText(edit, text);
    // The code 4600000000001 matches no product, so waiting for suggestions would time out. It
    // passes straight through and gets a fixed wait instead.
    if (waitForSuggestions)
        QTRY_VERIFY(!m_input->suggestions().isEmpty() || text == QStringLiteral("4600000000001"));
    if (text == QStringLiteral("4600000000001"))
        QTest::qWait(150); // nothing to suggest; let the search answer first
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return); // a second Enter on the same text picks nothing more

    if (!picked.isEmpty()) {
        // The fetched column named picked hides the method, hence this->.
        QTRY_COMPARE(this->picked(), QStringList { picked });
    } else if (!handed.isEmpty()) {
        QTRY_COMPARE(codes(), QStringList { handed });
    } else if (!toast.isEmpty()) {
        QTRY_COMPARE(lastToast(m_window.get()), toast);
    } else {
        // With nothing expected there is no condition to wait for, so a fixed time is given for
        // something wrong to happen.
        QTest::qWait(100);
    }
    // Lets outstanding storage work end, and the wait after it runs the event loop so that any
    // queued answer is delivered before the counts.
    m_storage->drain();
    QTest::qWait(20);
    QCOMPARE(this->picked().size(), picked.isEmpty() ? 0 : 1);
    QCOMPARE(codes().size(), handed.isEmpty() ? 0 : 1);
    QCOMPARE(edit->text(), textAfter);
    QVERIFY(edit->hasFocus());
    if (textAfter.isEmpty())
        QVERIFY(m_input->suggestions().isEmpty());
    if (!pick)
        QVERIFY(!suggestionList()); // no search ever ran
}

// Sends a press without a release, so the pick has to happen on mouse down. The result is compared
// at once, without waiting.
void TestScanInput::mouseDownPicksWithoutTakingFocus()
{
    build(true, false);
    typeText(m_input->lineEdit(), QStringLiteral("Мастер"));
    QTRY_COMPARE(m_input->suggestions().size(), 12);
    PopupList *list = suggestionList();
    const QRect row = list->visualRect(list->model()->index(1, 0));
    // visualRect() is in viewport coordinates, so the mouse events go to the viewport and not to
    // the list. Hovering alone already moves the highlight to row 1.
    QTest::mouseMove(list->viewport(), row.center());
    QCOMPARE(m_input->highlighted(), 1);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(picked(), QStringList { QStringLiteral("Мастер 02") });
    QVERIFY(m_input->lineEdit()->hasFocus());
    QVERIFY(m_input->lineEdit()->text().isEmpty());
    QVERIFY(m_input->suggestions().isEmpty());
}

void TestScanInput::focusLossRemovesSuggestions()
{
    build(true, false);
    typeText(m_input->lineEdit(), QStringLiteral("Маст"));
    QTRY_VERIFY(!m_input->suggestions().isEmpty());
    m_qty->setFocus();
    // No events are processed between the focus change and this check, so it sees the state right
    // after the loss. The next line runs the event loop until the list goes.
    QVERIFY(!m_input->suggestions().isEmpty()); // still there for a click that is landing
    QTRY_VERIFY(m_input->suggestions().isEmpty());
    QCOMPARE(m_input->lineEdit()->text(), QStringLiteral("Маст"));
}

void TestScanInput::latestSearchWins()
{
    build(true, false);
    QLineEdit *edit = m_input->lineEdit();
    typeText(edit, QStringLiteral("Мастер"));
    QTRY_COMPARE(m_input->suggestions().size(), 12);
    // With everything selected the new word replaces the old one instead of being added to it.
    edit->selectAll();
    typeText(edit, QStringLiteral("Войн"));
    QTRY_COMPARE(m_input->suggestions().size(), 1);
    QCOMPARE(m_input->suggestions().first().title, QStringLiteral("Война и мир"));
    // Emptied: the list goes, and no late answer brings it back.
    edit->clear();
    // clear() changes the text from code, where QLineEdit emits textChanged but not textEdited, so
    // this covers a field emptied by the program too.
    QTRY_VERIFY(m_input->suggestions().isEmpty());
    m_storage->drain();
    QTest::qWait(150);
    QVERIFY(m_input->suggestions().isEmpty());

    // The field gone with a search on its way: nothing arrives anywhere.
    typeText(edit, QStringLiteral("Мастер"));
    QTest::qWait(90);
    // Destroys the field while its search may still be running. Nothing can be compared
    // afterwards: the test passes if the late answer does not reach the deleted object. The window
    // is already empty when cleanup resets it again.
    m_window.reset();
    m_input = nullptr;
    m_storage->drain();
    QTest::qWait(20);
}

// A scanner typing into the focused field while the system layout is Russian: "ФИ-12345" arrives,
// the code "AB-12345" is what gets resolved.
void TestScanInput::scannerIntoTheFieldWithRussianLayout()
{
    build(true, false, true);
    g_now += 1000;
    const auto shift = Qt::ShiftModifier;
    // Neither the Cyrillic text nor Key_unknown names a Latin letter. The physical key is given by
    // the scan code, and Shift marks the capital.
    scannerKey(m_window.get(), Qt::Key_unknown, QStringLiteral("Ф"), 38, shift);
    scannerKey(m_window.get(), Qt::Key_unknown, QStringLiteral("И"), 56, shift);
    scannerKey(m_window.get(), Qt::Key_Minus, QStringLiteral("-"), 20);
    // For i = 0 this sends Key_1 with the text "1" and scan code 10, and for i = 4 Key_5, "5" and
    // 14.
    for (int i = 0; i < 5; ++i)
        scannerKey(m_window.get(), Qt::Key_1 + i, QString::number(i + 1), 10 + i);
    // The field shows the characters as they arrived. The Latin code appears only in what Enter
    // looks up.
    QCOMPARE(m_input->lineEdit()->text(), QStringLiteral("ФИ-12345"));
    scannerKey(m_window.get(), Qt::Key_Return, QStringLiteral("\r"), 36);
    QTRY_COMPARE(picked(), QStringList { QStringLiteral("Маленький принц") });
    QVERIFY(m_input->lineEdit()->text().isEmpty());
}

// The quantity box has the focus; a scan leaves its text as it was and resolves the code.
void TestScanInput::globalScanLeavesOtherFieldsAlone()
{
    build(true, false, true);
    m_qty->setFocus();
    QTRY_VERIFY(m_qty->hasFocus());
    // Counts Enters that reach the quantity box, because the one ending a scan must not trigger
    // it.
    QSignalSpy returns(m_qty, &QLineEdit::returnPressed);
    scan(m_window.get(), QStringLiteral("4006381333931"));
    QTRY_COMPARE(picked(), QStringList { QStringLiteral("Война и мир") });
    QCOMPARE(m_qty->text(), QStringLiteral("1"));
    QCOMPARE(returns.size(), 0);
    QVERIFY(m_input->lineEdit()->hasFocus()); // ready for the next scan

    // Three characters and Enter are typing: the Enter does what it does.
    m_qty->setFocus();
    // These keys come as fast as a real scan, so the short length is what makes them typing. The
    // box held "1", so it ends as "1123".
    scan(m_window.get(), QStringLiteral("123"));
    QCOMPARE(returns.size(), 1);
    QCOMPARE(m_qty->text(), QStringLiteral("1123"));
    m_storage->drain();
    QTest::qWait(20);
    // Still the single pick of the first scan, so the short input looked up nothing.
    QCOMPARE(picked().size(), 1);
}

// A scan into a box of a modal without code handling is taken back out of it and picks nothing; a
// toast says the code went nowhere.
void TestScanInput::scanInsideAModalIsTakenBack()
{
    build(true, false, true);
    auto *modal = new Modal(m_window.get(), QStringLiteral("Новый товар"));
    auto *box = new TextInput(modal->panel());
    // Text already in the box shows that just the scanned characters are removed, not the whole
    // content.
    box->setText(QStringLiteral("Азбука"));
    modal->addBodyWidget(box);
    modal->open();
    box->lineEdit()->setFocus();
    QTRY_VERIFY(box->lineEdit()->hasFocus());
    scan(m_window.get(), QStringLiteral("4006381333931"));
    // The keys are delivered synchronously, so the box must be restored by the time scan()
    // returns.
    QCOMPARE(box->text(), QStringLiteral("Азбука"));
    QCOMPARE(lastToast(m_window.get()), texts::scanGuard::codeNotTaken());
    m_storage->drain();
    QTest::qWait(20);
    QVERIFY(picked().isEmpty());
    delete modal;
}

// After "Товар не найден" the rejected code stays to be read, selected: the next scan replaces it
// and is found, instead of being glued to it.
void TestScanInput::rejectedCodeIsReplacedByTheNextScan()
{
    build(true, false);
    QLineEdit *edit = m_input->lineEdit();
    scan(m_window.get(), QStringLiteral("46099999999999"));
    QTRY_COMPARE(lastToast(m_window.get()), QStringLiteral("Товар не найден: 46099999999999"));
    QCOMPARE(edit->text(), QStringLiteral("46099999999999"));
    QCOMPARE(edit->selectedText(), QStringLiteral("46099999999999"));
    // The selection is what makes this work: without it the field would hold
    // 460999999999994006381333931 and find nothing.
    scan(m_window.get(), QStringLiteral("4006381333931"));
    QTRY_COMPARE(picked(), QStringList { QStringLiteral("Война и мир") });
}

void TestScanInput::imageFiles()
{
    build(true, false);
    // The chosen path is set before the menu entry is triggered, because the field takes it from
    // there while handling the entry.
    auto choose = [&](std::optional<QString> file) {
        ScanInput::setNextImageFileForTesting(std::move(file));
        QVERIFY(chooseFromMenu(1));
    };
    choose(dataFile("ean13.png"));
    QTRY_COMPARE(picked(), QStringList { QStringLiteral("Война и мир") });
    choose(dataFile("ean13.png")); // the same file again is read again
    QTRY_COMPARE(picked().size(), 2);

    choose(dataFile("no-code.jpg"));
    QTRY_COMPARE(lastToast(m_window.get()), texts::scanner::failed());
    // An empty path inside the optional stands for a choice of nothing. It differs from the
    // nullopt set in cleanup, which removes the test's choice altogether.
    choose(QString()); // chose nothing
    QTest::qWait(50);
    QCOMPARE(picked().size(), 2);
}

void TestScanInput::camera()
{
    // Picking and codes are both allowed, so this also shows that a camera code found in the
    // catalogue is picked.
    build(true, true);
    QPointer<FakeCamera> fake;
    // The factory runs for each new dialog and points fake at the newest camera. The QPointer
    // turns null when that camera is destroyed, which is how its release is observed.
    CameraScanner::setSourceFactoryForTesting([&] { return fake = new FakeCamera; });
    QVERIFY(chooseFromMenu(0));
    QVERIFY(m_input->isCameraOpen());
    QVERIFY(fake && fake->on);
    fake->show(QImage(dataFile("code128.png")));
    QTRY_COMPARE(picked(), QStringList { QStringLiteral("Маленький принц") });
    QVERIFY(!m_input->isCameraOpen());
    QTRY_VERIFY(!fake);
    // The first dialog must be gone before the second opens, or the findChild below could return
    // the old one.
    QVERIFY(!m_window->findChild<CameraScanner *>());

    // Closed without a code: the field has the focus again.
    QVERIFY(chooseFromMenu(0));
    auto *dialog = m_window->findChild<CameraScanner *>();
    QVERIFY(dialog);
    auto *close = dialog->findChild<QAbstractButton *>(QStringLiteral("cameraClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!m_input->isCameraOpen());
    QTRY_VERIFY(!fake);
    QVERIFY(m_input->lineEdit()->hasFocus());
}

// Creates the application object and runs the test slots. The moc file is included below because a
// Q_OBJECT class declared in a .cpp needs its generated code in the same file.
QTEST_MAIN(TestScanInput)
#include "tst_scan_input.moc"
