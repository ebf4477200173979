// The window-wide scanner listener, driven by synthetic key presses at scanner speed and at human
// speed on a stopped clock, through the window (as the window system delivers keys) and straight to
// the widget (as widget tests do).

#include "core/base/texts.h"
#include "core/scanning/scan_burst.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/scanning/scan_listener.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
    const QString &text, bool autorep, ushort count);

namespace {

qint64 g_now = 1000;

enum class Route { Window, Widget };

// One physical key: what Qt calls it, the text the layout gave, and the X11 keycode of the key.
struct Key {
    int qtKey;
    QString text;
    quint32 scanCode = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

Key charKey(QChar c)
{
    const bool named = c.isDigit() || (c.unicode() < 128 && c.isLetter());
    const int qtKey = named ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    return { qtKey, QString(c) };
}

// Presses and releases one key at the focused widget of the window, gap ms after the previous key.
void press(QWidget *window, Route route, const Key &key, qint64 gap)
{
    g_now += gap;
    QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
    QObject *receiver = route == Route::Window ? static_cast<QObject *>(window->windowHandle()) : focus;
    if (qt_sendShortcutOverrideEvent(receiver, 0, key.qtKey, key.mods, key.text, false, 1))
        return;
    QKeyEvent down(QEvent::KeyPress, key.qtKey, key.mods, key.scanCode, 0, 0, key.text);
    QCoreApplication::sendEvent(receiver, &down);
    QKeyEvent up(QEvent::KeyRelease, key.qtKey, key.mods, key.scanCode, 0, 0, key.text);
    QCoreApplication::sendEvent(receiver, &up);
}

void type(QWidget *window, Route route, const QString &text, qint64 gap, bool enter = true)
{
    for (QChar c : text)
        press(window, route, charKey(c), gap);
    if (enter)
        press(window, route, { Qt::Key_Return, QStringLiteral("\r") }, gap);
}

// A small screen: a quantity box bound to a value, a notes area, a closed list, a scan field, a
// password, a spin box, and a dimmed overlay dialog with a plain box, a barcode box and a part that
// takes codes.
class Screen : public QWidget {
public:
    Screen()
    {
        auto *layout = new QVBoxLayout(this);
        qty = new QLineEdit(QStringLiteral("2"), this);
        layout->addWidget(qty);
        connect(qty, &QLineEdit::textEdited, this, [this](const QString &t) { boundQty = t; });
        notes = new QPlainTextEdit(this);
        layout->addWidget(notes);
        choice = new QComboBox(this);
        choice->addItems({ QStringLiteral("Книги"), QStringLiteral("1 класс"), QStringLiteral("4 сезона") });
        layout->addWidget(choice);
        scanField = new QLineEdit(this);
        scanField->setProperty("scanField", true);
        layout->addWidget(scanField);
        modal = new QFrame(this);
        modal->setProperty("dialog", true);
        auto *modalLayout = new QVBoxLayout(modal);
        modalBox = new QLineEdit(QStringLiteral("Азбука"), modal);
        modalLayout->addWidget(modalBox);
        modalCode = new QLineEdit(QStringLiteral("111"), modal);
        modalCode->setProperty("codeField", true);
        modalLayout->addWidget(modalCode);
        sinkPart = new QFrame(modal);
        sinkBox = new QLineEdit(QStringLiteral("3"), sinkPart);
        (new QVBoxLayout(sinkPart))->addWidget(sinkBox);
        ScanListener::setCodeSink(sinkPart, [this](const QString &code) { sunk << code; });
        modalLayout->addWidget(sinkPart);
        layout->addWidget(modal);
        password = new QLineEdit(this);
        password->setEchoMode(QLineEdit::Password);
        layout->addWidget(password);
        spin = new QSpinBox(this);
        spin->setRange(0, 999999);
        spin->setValue(2);
        layout->addWidget(spin);
        button = new QPushButton(QStringLiteral("ok"), this);
        layout->addWidget(button);
        listener = new ScanListener(this);
        connect(listener, &ScanListener::codeScanned, this, [this](const QString &code) { codes << code; });
        resize(400, 400);
    }

    QLineEdit *qty;
    QString boundQty = QStringLiteral("2");
    QPlainTextEdit *notes;
    QComboBox *choice;
    QLineEdit *scanField;
    QFrame *modal;
    QLineEdit *modalBox;
    QLineEdit *modalCode;
    QFrame *sinkPart;
    QLineEdit *sinkBox;
    QStringList sunk;
    QLineEdit *password;
    QSpinBox *spin;
    QPushButton *button;
    ScanListener *listener;
    QStringList codes;
};

void showAndFocus(QWidget *window, QWidget *focus)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
}

} // namespace

Q_DECLARE_METATYPE(Key)

class TestScanListener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ScanBurst::setClockForTesting([] { return g_now; });
    }
    void cleanupTestCase() { ScanBurst::setClockForTesting({}); }
    void burstsAndTyping_data();
    void burstsAndTyping();
    void placesThatKeepTheirKeys_data();
    void placesThatKeepTheirKeys();
    void dialogsGetNoText_data();
    void dialogsGetNoText();
    void spinBoxKeepsItsValue();
    void openListKeepsItsKeys();
    void closedListGetsItsEntryBack();
    void scannerEnterFiresNoShortcut();
    void correctsTheKeyboardLayout_data();
    void correctsTheKeyboardLayout();
    void followsItsOwner();
    void lastResortYieldsToAScreensListener();
    void pressTravellingUpCountsOnce();
};

void TestScanListener::burstsAndTyping_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("before"); // typed slowly first, then a pause
    QTest::addColumn<QString>("burst");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("caught"); // empty: no scan
    QTest::addColumn<QString>("fieldAfter");

    for (Route route : { Route::Window, Route::Widget }) {
        const int r = int(route);
        const char *via = route == Route::Window ? "window: " : "widget: ";
        const QString ean = QStringLiteral("4006381333931");
        QTest::addRow("%sscanner, 13 digits", via) << r << "" << ean << 10 << ean << "2";
        QTest::addRow("%sperson, same digits", via)
            << r << "" << ean << 120 << "" << QStringLiteral("2") + ean;
        QTest::addRow("%s3 characters at scanner speed", via) << r << ""
                                                              << "123" << 5 << ""
                                                              << "2123";
        QTest::addRow("%s4 characters, 35 ms apart", via) << r << ""
                                                          << "1234" << 35 << "1234"
                                                          << "2";
        QTest::addRow("%s4 characters, 36 ms apart", via) << r << ""
                                                          << "1234" << 36 << ""
                                                          << "21234";
        QTest::addRow("%sa person's digit, then a scan", via) << r << "5"
                                                              << "46012345" << 8 << "46012345"
                                                              << "25";
    }
}

// A scan while the quantity box has the focus leaves the box, and the value bound to it, as they
// were before the burst; its Enter never reaches the box. Anything short or slow is typing.
void TestScanListener::burstsAndTyping()
{
    QFETCH(int, route);
    QFETCH(QString, before);
    QFETCH(QString, burst);
    QFETCH(int, gap);
    QFETCH(QString, caught);
    QFETCH(QString, fieldAfter);

    Screen screen;
    showAndFocus(&screen, screen.qty);
    screen.qty->setCursorPosition(1);
    QSignalSpy returns(screen.qty, &QLineEdit::returnPressed);

    type(&screen, Route(route), before, 400, false);
    const QString boundBefore = screen.boundQty;
    g_now += 1000;
    type(&screen, Route(route), burst, gap);

    QCOMPARE(screen.codes, caught.isEmpty() ? QStringList() : QStringList { caught });
    QCOMPARE(screen.qty->text(), fieldAfter);
    QCOMPARE(returns.size(), caught.isEmpty() ? 1 : 0);
    if (!caught.isEmpty()) {
        QCOMPARE(screen.boundQty, boundBefore);
        QCOMPARE(screen.qty->cursorPosition(), 1 + int(before.size()));
    } else {
        QCOMPARE(screen.boundQty, fieldAfter);
    }
}

void TestScanListener::placesThatKeepTheirKeys_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("scan field") << "scanField";
    QTest::newRow("multi-line text") << "notes";
    QTest::newRow("password") << "password";
    QTest::newRow("box inside a dialog window") << "dialog";
}

// Typing there, at any speed, stays typing: nothing is caught and the Enter does what it does.
void TestScanListener::placesThatKeepTheirKeys()
{
    QFETCH(QString, place);
    Screen screen;
    QDialog dialog(&screen);
    auto *dialogBox = new QLineEdit(&dialog);
    QWidget *target = dialogBox;
    if (place == QStringLiteral("scanField"))
        target = screen.scanField;
    else if (place == QStringLiteral("notes"))
        target = screen.notes;
    else if (place == QStringLiteral("password"))
        target = screen.password;
    QWidget *window = target == dialogBox ? static_cast<QWidget *>(&dialog) : &screen;
    if (window == &dialog)
        screen.show();
    showAndFocus(window, target);

    type(window, Route::Window, QStringLiteral("AB-12345"), 5);
    QVERIFY(screen.codes.isEmpty());
    if (target == screen.notes)
        QCOMPARE(screen.notes->toPlainText(), QStringLiteral("AB-12345\n"));
    else
        QCOMPARE(static_cast<QLineEdit *>(target)->text(), QStringLiteral("AB-12345"));
}

void TestScanListener::dialogsGetNoText_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("sunk"); // what the dialog's code sink got
    QTest::addColumn<bool>("toast"); // "not taken"

    QTest::newRow("box of a dialog without a sink") << "modalBox"
                                                    << "Азбука"
                                                    << "" << true;
    QTest::newRow("box of a part with a sink") << "sinkBox"
                                               << "3"
                                               << "9785521905294" << false;
    QTest::newRow("barcode box: the code replaces its text") << "modalCode"
                                                             << "9785521905294"
                                                             << "" << false;
}

// A burst typed into a dialog leaves the box as it was and never reaches the dialog's Enter; the code
// goes to a barcode box, else to the dialog's sink, else nowhere with a toast. The page's owner hears
// none of it.
void TestScanListener::dialogsGetNoText()
{
    QFETCH(QString, place);
    QFETCH(QString, textAfter);
    QFETCH(QString, sunk);
    QFETCH(bool, toast);

    Screen screen;
    QLineEdit *box = place == QStringLiteral("modalBox") ? screen.modalBox
        : place == QStringLiteral("sinkBox")             ? screen.sinkBox
                                                         : screen.modalCode;
    showAndFocus(&screen, box);
    box->end(false);
    QSignalSpy returns(box, &QLineEdit::returnPressed);
    type(&screen, Route::Window, QStringLiteral("9785521905294"), 10);

    QCOMPARE(box->text(), textAfter);
    QCOMPARE(returns.size(), 0);
    QVERIFY(screen.codes.isEmpty());
    QCOMPARE(screen.sunk, sunk.isEmpty() ? QStringList() : QStringList { sunk });
    const QList<Toast *> toasts = ToastHost::forWindow(&screen)->toasts();
    QCOMPARE(toasts.size(), toast ? 1 : 0);
    if (toast)
        QCOMPARE(toasts.last()->text(), texts::scanGuard::codeNotTaken());

    // A person typing in the same box keeps typing, and Enter is the box's again.
    g_now += 1000;
    box->setText(QString());
    type(&screen, Route::Window, QStringLiteral("12"), 120);
    QCOMPARE(box->text(), QStringLiteral("12"));
    QCOMPARE(returns.size(), 1);
}

// A spin box keeps its digits in an inner box: the burst comes out of that box, and the value is back.
void TestScanListener::spinBoxKeepsItsValue()
{
    Screen screen;
    showAndFocus(&screen, screen.spin);
    type(&screen, Route::Window, QStringLiteral("9785521905294"), 10);
    QCOMPARE(screen.codes, QStringList { QStringLiteral("9785521905294") });
    QCOMPARE(screen.spin->value(), 2);
    QCOMPARE(screen.spin->text(), QStringLiteral("2"));
}

void TestScanListener::openListKeepsItsKeys()
{
    Screen screen;
    showAndFocus(&screen, screen.choice);
    screen.choice->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    type(&screen, Route::Window, QStringLiteral("12345"), 5);
    QVERIFY(screen.codes.isEmpty());
    screen.choice->hidePopup();
}

// A closed list jumps between entries by the characters typed at it ("1 класс", "4 сезона"); after a
// scan it shows the entry it showed before.
void TestScanListener::closedListGetsItsEntryBack()
{
    Screen screen;
    showAndFocus(&screen, screen.choice);
    QSignalSpy activated(screen.choice, &QComboBox::activated);
    type(&screen, Route::Window, QStringLiteral("4601234"), 6);
    QCOMPARE(screen.codes, QStringList { QStringLiteral("4601234") });
    QCOMPARE(screen.choice->currentIndex(), 0);
    QVERIFY(!activated.isEmpty());
    QCOMPARE(activated.last().at(0).toInt(), 0);
}

void TestScanListener::scannerEnterFiresNoShortcut()
{
    Screen screen;
    QShortcut shortcut(QKeySequence(Qt::Key_Return), &screen);
    QSignalSpy fired(&shortcut, &QShortcut::activated);
    showAndFocus(&screen, screen.button);

    type(&screen, Route::Window, QStringLiteral("4006381333931"), 10);
    QCOMPARE(screen.codes.size(), 1);
    QCOMPARE(fired.size(), 0);

    g_now += 1000;
    press(&screen, Route::Window, { Qt::Key_Return, QStringLiteral("\r") }, 0);
    QCOMPARE(fired.size(), 1);
}

void TestScanListener::correctsTheKeyboardLayout_data()
{
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caught");

    const auto shift = Qt::ShiftModifier;
    // X11 keycodes: 38 a/ф, 56 b/и, 20 -/-, 10 1, 11 2, 60 ./ю, 61 //., 31 i/ш, 13 4/4, 12 3/3.
    QTest::newRow("Russian layout, capitals, dash, digits") << QList<Key> {
        { Qt::Key_unknown, QStringLiteral("Ф"), 38, shift },
        { Qt::Key_unknown, QStringLiteral("И"), 56, shift }, { Qt::Key_Minus, QStringLiteral("-"), 20 },
        { Qt::Key_1, QStringLiteral("1"), 10 }, { Qt::Key_2, QStringLiteral("2"), 11 }
    } << QStringLiteral("ФИ-12") << QStringLiteral("AB-12");
    QTest::newRow("Russian layout, lower case and punctuation keys")
        << QList<Key> { { Qt::Key_unknown, QStringLiteral("ш"), 31 },
               { Qt::Key_unknown, QStringLiteral("ю"), 60 }, { Qt::Key_Period, QStringLiteral("."), 61 },
               { Qt::Key_4, QStringLiteral("4"), 13 }, { Qt::Key_3, QStringLiteral("3"), 12 } }
        << QStringLiteral("шю.43") << QStringLiteral("i./43");
    QTest::newRow("US layout stays as typed") << QList<Key> { { Qt::Key_A, QStringLiteral("A"), 38, shift },
        { Qt::Key_B, QStringLiteral("b"), 56 }, { Qt::Key_Period, QStringLiteral("."), 60 },
        { Qt::Key_Slash, QStringLiteral("/"), 61 }, { Qt::Key_NumberSign, QStringLiteral("#"), 12, shift } }
                                              << QStringLiteral("Ab./#") << QStringLiteral("Ab./#");
    QTest::newRow("no key codes: as the layout gave them") << QList<Key> {
        { Qt::Key_unknown, QStringLiteral("Ф"), 0 }, { Qt::Key_unknown, QStringLiteral("И"), 0 },
        { Qt::Key_1, QStringLiteral("1"), 0 }, { Qt::Key_2, QStringLiteral("2"), 0 }
    } << QStringLiteral("ФИ12") << QStringLiteral("ФИ12");
}

// The field gets back its old text whatever the layout did to the characters; the code is the one the
// scanner meant.
void TestScanListener::correctsTheKeyboardLayout()
{
    QFETCH(QList<Key>, keys);
    QFETCH(QString, typed);
    QFETCH(QString, caught);

    Screen screen;
    showAndFocus(&screen, screen.qty);
    QSignalSpy edits(screen.qty, &QLineEdit::textEdited);
    for (const Key &key : keys)
        press(&screen, Route::Window, key, 8);
    QCOMPARE(screen.qty->text(), QStringLiteral("2") + typed);
    press(&screen, Route::Window, { Qt::Key_Return, QStringLiteral("\r"), 36 }, 8);
    QCOMPARE(screen.codes, QStringList { caught });
    QCOMPARE(screen.qty->text(), QStringLiteral("2"));
    QCOMPARE(edits.last().at(0).toString(), QStringLiteral("2"));
}

// Hidden owner: deaf. Gone owner: nothing left behind.
void TestScanListener::pressTravellingUpCountsOnce()
{
    // A button ignores digits, so each press goes on to the button's parents; the code is still read
    // once per key.
    Screen screen;
    showAndFocus(&screen, screen.button);
    g_now += 1000;
    type(&screen, Route::Window, QStringLiteral("4600000000011"), 8);
    QCOMPARE(screen.codes, QStringList { QStringLiteral("4600000000011") });
}

void TestScanListener::followsItsOwner()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QLineEdit(&window);
    layout->addWidget(box);
    auto *owner = new QWidget(&window);
    layout->addWidget(owner);
    auto *listener = new ScanListener(owner);
    QSignalSpy heard(listener, &ScanListener::codeScanned);
    showAndFocus(&window, box);

    owner->hide();
    type(&window, Route::Window, QStringLiteral("11112222"), 5);
    QVERIFY(heard.isEmpty());
    QCOMPARE(box->text(), QStringLiteral("11112222"));

    owner->show();
    box->clear();
    g_now += 1000;
    type(&window, Route::Window, QStringLiteral("33334444"), 5);
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.at(0).at(0).toString(), QStringLiteral("33334444"));

    delete owner;
    box->clear();
    g_now += 1000;
    type(&window, Route::Window, QStringLiteral("55556666"), 5);
    QCOMPARE(heard.size(), 1);
    QCOMPARE(box->text(), QStringLiteral("55556666"));
}

// The window's listener of last resort hears only what no screen's listener listens for; either way
// the box keeps its text.
void TestScanListener::lastResortYieldsToAScreensListener()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QLineEdit(QStringLiteral("Лавка"), &window);
    layout->addWidget(box);
    auto *page = new QWidget(&window);
    layout->addWidget(page);
    auto *guard = new ScanListener(&window);
    guard->setFallback(true);
    QSignalSpy lastResort(guard, &ScanListener::codeScanned);
    auto *screen = new ScanListener(page);
    QSignalSpy screenHeard(screen, &ScanListener::codeScanned);
    showAndFocus(&window, box);

    type(&window, Route::Window, QStringLiteral("11112222"), 5);
    QCOMPARE(screenHeard.size(), 1);
    QCOMPARE(lastResort.size(), 0);
    QCOMPARE(box->text(), QStringLiteral("Лавка"));

    page->hide();
    g_now += 1000;
    type(&window, Route::Window, QStringLiteral("33334444"), 5);
    QCOMPARE(screenHeard.size(), 1);
    QCOMPARE(lastResort.size(), 1);
    QCOMPARE(box->text(), QStringLiteral("Лавка"));
}

QTEST_MAIN(TestScanListener)
#include "tst_scan_listener.moc"
