// Behaviours of the kit that screens rely on and that can break: the select's create flow, the menu's
// actions and keys, the popover's opening and closing, the stepper's arithmetic, the segmented control
// that never empties, confirm's answers, the toast stack, the drawer's first focus, the date box's parts
// and calendar, and the tooltip's lifetime. Everything runs in a
// real window on the offscreen platform.
#include "core/base/texts.h"
#include "gui/kit/display/elided_label.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/display/tabs.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_input.h"
#include "gui/kit/inputs/menu_button.h"
#include "gui/kit/inputs/popover_button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/drawer.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/popups/popover.h"
#include "gui/kit/popups/popup_list.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/shadow.h"
#include "gui/kit/style/theme.h"
#include "gui/scanning/scan_listener.h"
#include "support/key_input.h"
#include "support/mouse_input.h"
#include "support/screen_reading.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A shown, active top-level window with a column to put components in.
struct Window {
    QWidget widget;
    QVBoxLayout *layout;
    QLineEdit *elsewhere; // somewhere for the focus to go

    Window()
    {
        widget.resize(900, 700);
        layout = new QVBoxLayout(&widget);
        elsewhere = new QLineEdit(&widget);
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        layout->addWidget(elsewhere);
    }
    bool show()
    {
        widget.show();
        widget.activateWindow();
        QApplication::setActiveWindow(&widget);
        return QTest::qWaitForWindowExposed(&widget) && QTest::qWaitForWindowActive(&widget);
    }
};

// The middle of the stretch of the box where a click puts the cursor at position; x is -1 if none.
QPoint pointAt(QLineEdit *edit, int position)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == position) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return QPoint(first < 0 ? -1 : (first + last) / 2, edit->height() / 2);
}

// Pictures for looking at, when QELBO_SCREENSHOTS names a folder.
void shoot(QWidget *widget, const QString &name, ColorScheme scheme)
{
    const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
    widget->grab().save(QDir(folder).filePath(name + u'-' + suffix + QStringLiteral(".png")));
}

} // namespace

class TestKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void selectCreateCommitsOnceOnEnterThenFocusLoss();
    void selectCreateLeavesOnBlankOrEscape_data();
    void selectCreateLeavesOnBlankOrEscape();
    void selectCreateFailureKeepsText();
    void selectEmptyValueOptionIsChosen();

    void selectLongListScrollsToHighlight();
    void menuButtonTriggersActions();
    void popoverButtonOpensAndCloses();

    void stepperArithmetic_data();
    void stepperArithmetic();
    void stepperButtons();

    void segmentedControlNeverEmpties();

    void confirmAnswers_data();
    void confirmAnswers();
    void confirmTestSeam();
    void confirmTakesOnlyPressesBegunAfterIt_data();
    void confirmTakesOnlyPressesBegunAfterIt();

    void fourthToastHidesOldestWhichEndsOnItsOwnTimer();
    void textBoxRefusesAPasteBeyondTheLimit();

    void drawerFocusesMarkedField();
    void drawerWithoutMarkFocusesFirstFocusable();
    void drawerTitleEndsInEllipsis();
    void pageTitleGivesWayToItsControls();
    void tabsCloseUpInANarrowStrip_data();
    void tabsCloseUpInANarrowStrip();

    void themeSchemesAndTabularDigits();

    void stretchedShadowMatchesWholeBlur_data();
    void stretchedShadowMatchesWholeBlur();

    void outlineRingOnlyForKeyboardFocus_data();
    void outlineRingOnlyForKeyboardFocus();

    void dateCalendarTakesADayOnOneClick();
    void dateCalendarInTheKitsColours();
    void datePartsTypedOverAndStepped_data();
    void datePartsTypedOverAndStepped();

    void datePartsSurviveAScannerBurst();

    void tooltipLeavesWithPointerAndFocus();
    void qtTooltipsLookLikeTheKit();
};

void TestKit::initTestCase()
{
    Theme::instance()->forceScheme(ColorScheme::Light);
}

void TestKit::selectCreateCommitsOnceOnEnterThenFocusLoss()
{
    Window w;
    auto *select = new SelectInput;
    w.layout->addWidget(select);
    int calls = 0;
    QString received;
    SelectInput::CreateDone pending;
    select->setCreateHandler(
        QStringLiteral("Новая категория"), [&](const QString &name, SelectInput::CreateDone done) {
            ++calls;
            received = name;
            pending = std::move(done);
        });
    QVERIFY(w.show());
    QSignalSpy changed(select, &SelectInput::valueChanged);

    // Choosing the create entry (the last row of the list) opens the create box with the focus.
    select->setFocus();
    QTest::keyClick(select, Qt::Key_Down);
    QVERIFY(select->isListOpen());
    PopupList *list = select->list();
    QVERIFY(list);
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(select->isCreating());
    QLineEdit *box = select->createBox()->lineEdit();
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->placeholderText(), QStringLiteral("Новая категория"));

    typeText(box, QStringLiteral("  Поэзия "));
    QTest::keyClick(box, Qt::Key_Return);
    // The focus loss that follows Enter must not create a second time while the first is running.
    w.elsewhere->setFocus();
    QTRY_VERIFY(w.elsewhere->hasFocus());
    QCOMPARE(calls, 1);
    QCOMPARE(received, QStringLiteral("Поэзия"));
    QVERIFY(changed.isEmpty());

    pending(QStringLiteral("42"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("42"));
    QCOMPARE(select->value(), QStringLiteral("42"));
    QVERIFY(!select->isCreating());
    QCOMPARE(select->createBox()->text(), QString());
    // A late second answer changes nothing.
    pending(QStringLiteral("43"));
    QCOMPARE(changed.size(), 1);
}

void TestKit::selectCreateLeavesOnBlankOrEscape_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::newRow("spaces and Enter") << QStringLiteral("   ") << int(Qt::Key_Return);
    QTest::newRow("nothing and focus loss") << QString() << 0;
    QTest::newRow("name and Escape") << QStringLiteral("Проза") << int(Qt::Key_Escape);
}

void TestKit::selectCreateLeavesOnBlankOrEscape()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    Window w;
    auto *select = new SelectInput;
    w.layout->addWidget(select);
    int calls = 0;
    select->setCreateHandler(
        QStringLiteral("Новый поставщик"), [&](const QString &, const SelectInput::CreateDone &done) {
            ++calls;
            done(QStringLiteral("1"));
        });
    QVERIFY(w.show());
    QSignalSpy changed(select, &SelectInput::valueChanged);
    select->startCreate();
    QLineEdit *box = select->createBox()->lineEdit();
    QTRY_VERIFY(box->hasFocus());
    typeText(box, typed);
    if (key)
        QTest::keyClick(box, Qt::Key(key));
    else
        w.elsewhere->setFocus();
    QTRY_VERIFY(!select->isCreating());
    QCOMPARE(calls, 0);
    QVERIFY(changed.isEmpty());
    QCOMPARE(select->createBox()->text(), QString());
}

void TestKit::selectCreateFailureKeepsText()
{
    Window w;
    auto *select = new SelectInput;
    w.layout->addWidget(select);
    int calls = 0;
    bool fail = true;
    select->setCreateHandler(
        QStringLiteral("Новая категория"), [&](const QString &, const SelectInput::CreateDone &done) {
            ++calls;
            if (fail)
                done(std::nullopt);
            else
                done(QStringLiteral("5"));
        });
    QVERIFY(w.show());
    QSignalSpy changed(select, &SelectInput::valueChanged);
    select->startCreate();
    QLineEdit *box = select->createBox()->lineEdit();
    QTRY_VERIFY(box->hasFocus());
    typeText(box, QStringLiteral("Детям"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(calls, 1);
    QVERIFY(select->isCreating());
    QCOMPARE(box->text(), QStringLiteral("Детям"));
    QVERIFY(changed.isEmpty());

    // The failed commit is over, so the next one runs.
    fail = false;
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(calls, 2);
    QVERIFY(!select->isCreating());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(select->value(), QStringLiteral("5"));
}

void TestKit::selectEmptyValueOptionIsChosen()
{
    Window w;
    auto *select = new SelectInput;
    w.layout->addWidget(select);
    select->setOptions(
        { { QString(), QStringLiteral("Без поставщика") }, { QStringLiteral("1"), QStringLiteral("Эксмо") },
            { QStringLiteral("2"), QStringLiteral("АСТ"), true } });
    QVERIFY(w.show());
    QCOMPARE(select->currentLabel(), QStringLiteral("Без поставщика"));

    QSignalSpy changed(select, &SelectInput::valueChanged);
    select->openList();
    PopupList *list = select->list();
    QVERIFY(list);
    // The empty-value entry is the chosen one, so the list starts on it; choosing it gives "".
    QCOMPARE(list->highlighted(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QString());
    QVERIFY(!select->isListOpen());

    // A disabled option is skipped by the keys and cannot be chosen.
    select->openList();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->highlighted(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(select->value(), QStringLiteral("1"));
    QCOMPARE(select->currentLabel(), QStringLiteral("Эксмо"));

    // Letters jump to the option that begins with them.
    select->openList();
    typeText(list, QStringLiteral("б"));
    QCOMPARE(list->highlighted(), 0);
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!select->isListOpen());
    QCOMPARE(select->value(), QStringLiteral("1"));
}

void TestKit::selectLongListScrollsToHighlight()
{
    Window w;
    auto *select = new SelectInput;
    QList<SelectOption> options;
    for (int i = 0; i < 30; ++i)
        options << SelectOption { QString::number(i),
            QStringLiteral("Поставщик %1").arg(i, 2, 10, QLatin1Char('0')) };
    select->setOptions(options);
    select->setValue(QStringLiteral("25"));
    select->setCreateHandler(
        QStringLiteral("Новый поставщик"), [](const QString &, const SelectInput::CreateDone &) {});
    w.layout->addWidget(select);
    w.layout->addStretch(1);
    QVERIFY(w.show());
    const auto inView = [](PopupList *list, int row) {
        return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
    };

    // The list is capped at 320 px and opens scrolled to the chosen option.
    select->openList();
    PopupList *list = select->list();
    QVERIFY(list);
    QVERIFY(list->parentWidget()->height() <= 320);
    QVERIFY(list->parentWidget()->width() >= select->width());
    QCOMPARE(list->highlighted(), 25);
    QVERIFY(inView(list, 25));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->highlighted(), 0);
    QVERIFY(inView(list, 0));
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->highlighted(), 30); // the create entry
    QVERIFY(inView(list, 30));
    // Typing finds options only, never the create entry.
    typeText(list, QStringLiteral("н"));
    QCOMPARE(list->highlighted(), 30);
    QTest::qWait(1100);
    typeText(list, QStringLiteral("Поставщик 07"));
    QCOMPARE(list->highlighted(), 7);
    // The pointer moves the highlight without scrolling the list.
    const int scrolled = list->verticalScrollBar()->value();
    const QPoint bottom(20, list->viewport()->height() - 2);
    QTest::mouseMove(list->viewport(), bottom);
    QCOMPARE(list->highlighted(), list->indexAt(bottom).row());
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
}

void TestKit::menuButtonTriggersActions()
{
    Window w;
    auto *menu = new MenuButton(new Button(Button::Variant::Secondary, QStringLiteral("Ещё")));
    QAction *camera = menu->addAction(QStringLiteral("Скан камерой"));
    camera->setData(QStringLiteral("camera"));
    QAction *archived = menu->addAction(QStringLiteral("В архив"));
    archived->setEnabled(false);
    QAction *image = menu->addAction(QStringLiteral("Из файла"));
    w.layout->addWidget(menu);
    QVERIFY(w.show());
    QSignalSpy triggered(menu, &MenuButton::triggered);
    QSignalSpy cameraRuns(camera, &QAction::triggered);
    QSignalSpy imageRuns(image, &QAction::triggered);
    QSignalSpy openChanged(menu, &MenuButton::openChanged);

    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    QVERIFY(menu->isMenuOpen());
    QCOMPARE(openChanged.size(), 1);
    PopupList *list = menu->list();
    QVERIFY(list->hasFocus());
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->items().at(0).iconName, QStringLiteral("camera"));
    QCOMPARE(list->highlighted(), 0);
    // The disabled entry is passed over, and the arrows go round.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->highlighted(), 2);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->highlighted(), 0);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->highlighted(), 2);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!menu->isMenuOpen());
    QCOMPARE(imageRuns.size(), 1);
    QCOMPARE(cameraRuns.size(), 0);
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.at(0).at(0).value<QAction *>(), image);
    QCOMPARE(openChanged.size(), 2);
    QVERIFY(menu->trigger()->hasFocus());

    // Opened again, the first entry is highlighted; the pointer moves the highlight, a click chooses,
    // and a click on the disabled entry does nothing.
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    QCOMPARE(list->highlighted(), 0);
    const QPoint disabledRow = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseMove(list->viewport(), disabledRow);
    QCOMPARE(list->highlighted(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, disabledRow);
    QVERIFY(menu->isMenuOpen());
    const QPoint imageRow = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseMove(list->viewport(), imageRow);
    QCOMPARE(list->highlighted(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, imageRow);
    QCOMPARE(imageRuns.size(), 2);
    QCOMPARE(triggered.size(), 2);

    // Escape closes without choosing; actions added meanwhile show at the next opening, a separator as
    // a line above the entry after it.
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!menu->isMenuOpen());
    QCOMPARE(triggered.size(), 2);
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    menu->addAction(separator);
    menu->addAction(QStringLiteral("Печать"));
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    QCOMPARE(list->count(), 4);
    QVERIFY(list->items().at(3).separatorAbove);
    QVERIFY(list->parentWidget()->height() >= 4 * 36);
    QCOMPARE(list->parentWidget()->geometry().top(),
        menu->trigger()->mapTo(&w.widget, QPoint(0, menu->trigger()->height() + 6)).y());
    QVERIFY(list->parentWidget()->width() >= 200);
}

void TestKit::popoverButtonOpensAndCloses()
{
    Window w;
    auto *button = new PopoverButton(new Button(Button::Variant::Ghost, QStringLiteral("%")));
    auto *discount = new TextInput;
    button->panelLayout()->addWidget(discount);
    button->setLabel(QStringLiteral("Скидка на позицию"));
    w.layout->addWidget(button);
    QVERIFY(w.show());
    QSignalSpy openChanged(button, &PopoverButton::openChanged);

    // The trigger opens the panel and its first control takes the focus; Escape closes it and the
    // focus goes back to the trigger.
    QTest::mouseClick(button->trigger(), Qt::LeftButton);
    QVERIFY(button->isOpen());
    QCOMPARE(openChanged.size(), 1);
    QVERIFY(openChanged.at(0).at(0).toBool());
    QCOMPARE(button->panel()->accessibleName(), QStringLiteral("Скидка на позицию"));
    QVERIFY(button->panel()->width() >= 220);
    QTRY_VERIFY(discount->lineEdit()->hasFocus());
    QTest::keyClick(discount->lineEdit(), Qt::Key_Escape);
    QVERIFY(!button->isOpen());
    QCOMPARE(openChanged.size(), 2);
    QVERIFY(!openChanged.at(1).at(0).toBool());
    QVERIFY(button->trigger()->hasFocus());

    // Opened and closed by the caller; a press outside closes it as well.
    button->setOpen(true);
    QVERIFY(button->isOpen());
    button->setOpen(false);
    QVERIFY(!button->isOpen());
    QVERIFY(button->trigger()->hasFocus());
    button->setOpen(true);
    QTest::mouseClick(w.elsewhere, Qt::LeftButton);
    QTRY_VERIFY(!button->isOpen());
    QCOMPARE(openChanged.size(), 6);

    // Content shown while it is open makes the panel taller rather than squeezing what is there.
    auto *later = new Button(Button::Variant::Link, QStringLiteral("Убрать скидку"));
    later->hide();
    button->panelLayout()->addWidget(later);
    button->setOpen(true);
    const int before = button->panel()->height();
    later->show();
    QTRY_VERIFY(button->panel()->height() >= before + later->sizeHint().height());
    QCOMPARE(discount->height(), discount->sizeHint().height());
}

void TestKit::stepperArithmetic_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("min");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0 minus stays at min") << QStringLiteral("0") << -1.0 << 0.0 << QStringLiteral("0");
    QTest::newRow("0 plus") << QStringLiteral("0") << 1.0 << 0.0 << QStringLiteral("1");
    QTest::newRow("comma decimal minus") << QStringLiteral("2,5") << -1.0 << 0.0 << QStringLiteral("1.5");
    QTest::newRow("unreadable plus") << QStringLiteral("abc") << 1.0 << 0.0 << QStringLiteral("1");
    QTest::newRow("empty plus") << QString() << 1.0 << 0.0 << QStringLiteral("1");
    QTest::newRow("no binary noise") << QStringLiteral("2.3") << -1.0 << 0.0 << QStringLiteral("1.3");
    QTest::newRow("only first comma") << QStringLiteral("1,5,2") << 1.0 << 0.0 << QStringLiteral("1");
    QTest::newRow("fraction below 1 clamps") << QStringLiteral("0,4") << -1.0 << 0.0 << QStringLiteral("0");
    QTest::newRow("custom min") << QStringLiteral("1,5") << -1.0 << 1.0 << QStringLiteral("1");
    QTest::newRow("below min typed, plus") << QStringLiteral("-3") << 1.0 << 0.0 << QStringLiteral("-2");
}

void TestKit::stepperArithmetic()
{
    QFETCH(QString, value);
    QFETCH(double, delta);
    QFETCH(double, min);
    QFETCH(QString, expected);
    QCOMPARE(Stepper::step(value, delta, min), expected);
}

void TestKit::stepperButtons()
{
    Window w;
    auto *stepper = new Stepper;
    w.layout->addWidget(stepper);
    QVERIFY(w.show());
    QSignalSpy changed(stepper, &Stepper::valueChanged);
    stepper->setValue(QStringLiteral("2,5"));
    QVERIFY(changed.isEmpty());

    Button *minus = nullptr;
    Button *plus = nullptr;
    for (Button *b : stepper->findChildren<Button *>()) {
        if (b->accessibleName() == QStringLiteral("\u22121"))
            minus = b;
        else if (b->accessibleName() == QStringLiteral("+1"))
            plus = b;
    }
    QVERIFY(minus && plus);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(stepper->value(), QStringLiteral("1.5"));
    QTest::mouseClick(minus, Qt::LeftButton);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(stepper->value(), QStringLiteral("0"));
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(stepper->value(), QStringLiteral("1"));
    QCOMPARE(changed.size(), 4);

    // Typing passes the text on unchanged, even when it is no number.
    stepper->lineEdit()->clear();
    stepper->lineEdit()->setFocus();
    QTest::keyClicks(stepper->lineEdit(), QStringLiteral("x"));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("x"));
}

void TestKit::segmentedControlNeverEmpties()
{
    Window w;
    auto *control = new SegmentedControl;
    control->setOptions({ { QStringLiteral("percent"), QStringLiteral("%") },
        { QStringLiteral("amount"), QStringLiteral("₽") } });
    control->setValue(QStringLiteral("percent"));
    w.layout->addWidget(control);
    QVERIFY(w.show());
    QSignalSpy changed(control, &SegmentedControl::valueChanged);

    const QPoint first(control->width() / 4, control->height() / 2);
    const QPoint second(control->width() * 3 / 4, control->height() / 2);
    QTest::mouseClick(control, Qt::LeftButton, {}, first);
    QCOMPARE(control->value(), QStringLiteral("percent"));
    QVERIFY(changed.isEmpty());

    QTest::mouseClick(control, Qt::LeftButton, {}, second);
    QCOMPARE(control->value(), QStringLiteral("amount"));
    QTest::mouseClick(control, Qt::LeftButton, {}, second);
    QCOMPARE(control->value(), QStringLiteral("amount"));
    QCOMPARE(changed.size(), 1);

    control->setFocus();
    QTest::keyClick(control, Qt::Key_Right); // wraps around
    QCOMPARE(control->value(), QStringLiteral("percent"));
    QTest::keyClick(control, Qt::Key_Left);
    QCOMPARE(control->value(), QStringLiteral("amount"));
    QCOMPARE(changed.size(), 3);
}

void TestKit::confirmAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Escape") << QStringLiteral("escape") << false;
    QTest::newRow("click outside") << QStringLiteral("outside") << false;
    QTest::newRow("Cancel") << QStringLiteral("cancel") << false;
    QTest::newRow("Continue") << QStringLiteral("continue") << true;
    QTest::newRow("Enter on the initial focus") << QStringLiteral("enter") << true;
}

void TestKit::confirmAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);
    Window w;
    QVERIFY(w.show());
    std::optional<bool> answer;
    int answers = 0;
    confirm(w.elsewhere, QStringLiteral("Остаток уйдёт в минус. Продолжить?"), [&](bool yes) {
        answer = yes;
        ++answers;
    });
    QVERIFY(!answer); // never answered inside the call
    Modal *dialog = ConfirmQueue::forWindow(&w.widget)->openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->property("dialog").toBool());
    QCOMPARE(dialog->title(), QStringLiteral("Внимание"));
    auto *proceed = dialog->findChild<Button *>(QStringLiteral("confirmContinue"));
    auto *cancel = dialog->findChild<Button *>(QStringLiteral("confirmCancel"));
    QVERIFY(proceed && cancel);
    QCOMPARE(proceed->text(), QStringLiteral("Продолжить"));
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QCOMPARE(proceed->variant(), Button::Variant::Primary);
    QTRY_VERIFY(proceed->hasFocus());

    if (how == QLatin1String("escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QLatin1String("outside"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (how == QLatin1String("continue"))
        QTest::mouseClick(proceed, Qt::LeftButton);
    else
        QTest::keyClick(proceed, Qt::Key_Return);

    QCOMPARE(answers, 1);
    QCOMPARE(*answer, expected);
    QTRY_VERIFY(!ConfirmQueue::forWindow(&w.widget)->openDialog());
    QTRY_VERIFY(w.widget.findChildren<Modal *>().isEmpty());
}

void TestKit::confirmTestSeam()
{
    Window w;
    QVERIFY(w.show());
    ConfirmQueue::setNextAnswerForTesting(true);
    std::optional<bool> answer;
    confirm(w.elsewhere, QStringLiteral("?"), [&](bool yes) { answer = yes; });
    QVERIFY(!answer);
    QVERIFY(!ConfirmQueue::forWindow(&w.widget)->openDialog());
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, true);

    // The seam answers one question only; the next one is shown again.
    confirm(w.elsewhere, QStringLiteral("?"), [&](bool yes) { answer = yes; });
    QVERIFY(ConfirmQueue::forWindow(&w.widget)->openDialog());
}

void TestKit::confirmTakesOnlyPressesBegunAfterIt_data()
{
    QTest::addColumn<QString>("target"); // where the question's first press lands
    QTest::addColumn<bool>("expected"); // the answer of a click made there after seeing the question
    QTest::newRow("dimmed area") << QString() << false;
    QTest::newRow("Отмена") << QStringLiteral("confirmCancel") << false;
    QTest::newRow("Продолжить") << QStringLiteral("confirmContinue") << true;
}

// A double click on a button that asks a question: the second press lands on the question that the
// first click opened, which the user has not seen yet. It answers nothing; a later click does.
void TestKit::confirmTakesOnlyPressesBegunAfterIt()
{
    QFETCH(QString, target);
    QFETCH(bool, expected);
    Window w;
    auto *ask = new QPushButton(QStringLiteral("Провести продажу"), &w.widget);
    ask->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    w.layout->addWidget(ask, 1);
    std::optional<bool> answer;
    int answers = 0;
    connect(ask, &QPushButton::clicked, this, [&] {
        confirm(w.elsewhere, QStringLiteral("Остаток уйдёт в минус. Продолжить?"), [&](bool yes) {
            answer = yes;
            ++answers;
        });
    });
    QVERIFY(w.show());
    ConfirmQueue *queue = ConfirmQueue::forWindow(&w.widget);

    // Where the target lies: the question always comes up in the same place.
    QPoint at = ask->geometry().bottomLeft() + QPoint(12, -12);
    if (!target.isEmpty()) {
        confirm(w.elsewhere, QStringLiteral("Остаток уйдёт в минус. Продолжить?"), [](bool) {});
        QPointer<Modal> probe = queue->openDialog();
        QVERIFY(probe);
        QTRY_VERIFY(probe->isSettled());
        at = mouse::centreInWindow(probe->findChild<Button *>(target));
        queue->withdraw(w.elsewhere);
        QTRY_VERIFY(!probe);
    }
    QVERIFY(ask->geometry().contains(at));

    mouse::click(&w.widget, at);
    QPointer<Modal> dialog = queue->openDialog();
    QVERIFY(dialog);
    if (!target.isEmpty()) {
        auto *button = dialog->findChild<Button *>(target);
        QWidget *hit = w.widget.childAt(at);
        QVERIFY(hit == button || button->isAncestorOf(hit));
    }
    mouse::secondClick(&w.widget, at);
    QCOMPARE(answers, 0);
    QCOMPARE(queue->openDialog(), dialog.data());

    QTRY_VERIFY(dialog->isSettled());
    mouse::click(&w.widget, at);
    QCOMPARE(answers, 1);
    QCOMPARE(*answer, expected);
    QTRY_VERIFY(!dialog);
}

// A line edit cuts a long paste at its limit without a word; the kit's box keeps its text and says why,
// and a paste that fits goes in.
void TestKit::textBoxRefusesAPasteBeyondTheLimit()
{
    Window w;
    auto *input = new TextInput(&w.widget);
    w.layout->addWidget(input);
    QVERIFY(w.show());
    input->setText(QStringLiteral("Проза"));
    QLineEdit *edit = input->lineEdit();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->end(false);
    QSignalSpy edited(input, &TextInput::textEdited);

    QApplication::clipboard()->setText(QString(40000, u'я'));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(input->text(), QStringLiteral("Проза"));
    QCOMPARE(edited.count(), 0);
    QCOMPARE(screenReading::toastTexts(&w.widget).value(0), texts::forms::pasteTooLong());

    QApplication::clipboard()->setText(QStringLiteral(" и поэзия"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(input->text(), QStringLiteral("Проза и поэзия"));
    QCOMPARE(edited.count(), 1);
}

void TestKit::fourthToastHidesOldestWhichEndsOnItsOwnTimer()
{
    Window w;
    QVERIFY(w.show());
    for (int i = 1; i <= 3; ++i)
        notify(w.elsewhere, QStringLiteral("Тост %1").arg(i));
    ToastHost *host = ToastHost::forWindow(&w.widget);
    QList<Toast *> toasts = host->toasts();
    QCOMPARE(toasts.size(), 3);
    for (Toast *t : toasts)
        QVERIFY(t->isVisible());

    notify(w.elsewhere, QStringLiteral("Тост 4"), NotifyLevel::Error);
    toasts = host->toasts();
    QCOMPARE(toasts.size(), 4);
    Toast *oldest = toasts.first();
    QCOMPARE(oldest->text(), QStringLiteral("Тост 1"));
    QVERIFY(!oldest->isVisible());
    for (int i = 1; i < 4; ++i)
        QVERIFY(toasts.at(i)->isVisible());
    QCOMPARE(toasts.last()->level(), NotifyLevel::Error);

    // Out of sight, its own countdown still runs and ends it alone.
    auto *lifetime = oldest->findChild<QTimer *>(QStringLiteral("lifetime"));
    QVERIFY(lifetime);
    QVERIFY(lifetime->isActive());
    QCOMPARE(lifetime->interval(), ToastHost::lifetimeMs);
    QPointer<Toast> gone(oldest);
    QVERIFY(QMetaObject::invokeMethod(lifetime, "timeout"));
    QCOMPARE(host->toasts().size(), 3);
    QTRY_VERIFY(!gone);
    for (Toast *t : host->toasts())
        QVERIFY(t->isVisible());

    // Pointing at the stack spreads it and stops the clocks; leaving restarts them.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(host, &enter);
    QVERIFY(host->isExpanded());
    for (Toast *t : host->toasts())
        QVERIFY(t->isPaused());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(host, &leave);
    for (Toast *t : host->toasts())
        QVERIFY(!t->isPaused());

    // And the rest end by themselves.
    QTRY_COMPARE_WITH_TIMEOUT(host->toasts().size(), 0, 10000);
}

void TestKit::drawerFocusesMarkedField()
{
    Window w;
    QVERIFY(w.show());
    auto *drawer = new Drawer(w.elsewhere, QStringLiteral("Приход товара"), true);
    auto *first = new TextInput;
    auto *marked = new TextInput;
    Overlay::markAutofocus(marked);
    drawer->addBodyWidget(first);
    drawer->addBodyWidget(marked);
    QSignalSpy close(drawer, &Overlay::closeRequested);
    drawer->open();
    QVERIFY(drawer->property("dialog").toBool());
    QTRY_VERIFY(marked->lineEdit()->hasFocus());
    QVERIFY(!drawer->closeButton()->hasFocus());
    QCOMPARE(drawer->panel()->width(), 640);
    QCOMPARE(drawer->closeButton()->accessibleName(), QStringLiteral("Закрыть"));

    // Tab stays inside the drawer.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(drawer->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(close.size(), 1);
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(close.size(), 2);
    delete drawer;
}

void TestKit::drawerWithoutMarkFocusesFirstFocusable()
{
    Window w;
    QVERIFY(w.show());
    auto *drawer = new Drawer(w.elsewhere, QStringLiteral("Товар"));
    drawer->addBodyWidget(new TextInput);
    drawer->open();
    QTRY_VERIFY(drawer->closeButton()->hasFocus());
    QCOMPARE(drawer->panel()->width(), 460);
    delete drawer;
}

// A title longer than the head is cut with "…" inside the panel, its whole text in the tooltip; a
// short one is shown whole, without a tooltip.
void TestKit::drawerTitleEndsInEllipsis()
{
    Window w;
    QVERIFY(w.show());
    const QString title = QStringLiteral(
        "Блокнот А5 «Хрустальное небо» в линейку, девяносто шесть листов, обложка с тиснением");
    auto *drawer = new Drawer(w.elsewhere, title);
    drawer->open();
    auto *label = drawer->findChild<ElidedLabel *>(QStringLiteral("drawerTitle"));
    QVERIFY(label);
    QTRY_VERIFY(label->isVisible() && label->width() > 0);
    QCOMPARE(drawer->title(), title);
    QVERIFY(label->shownText().endsWith(QChar(0x2026)));
    QVERIFY(label->shownText().size() < title.size());
    QVERIFY(label->mapTo(drawer->panel(), QPoint(label->width(), 0)).x() <= drawer->panel()->width());
    label->repaint();
    QVERIFY(Tooltip::of(label));
    QCOMPARE(Tooltip::of(label)->text(), title);

    drawer->setTitle(QStringLiteral("Товар"));
    label->repaint();
    QCOMPARE(label->shownText(), QStringLiteral("Товар"));
    QVERIFY(Tooltip::of(label)->text().isEmpty());
    delete drawer;
}

// A page's head never grows past its window for a long title: the title ends in "…" and the
// controls keep their whole width; with room the title is whole.
void TestKit::pageTitleGivesWayToItsControls()
{
    const QString title = QStringLiteral("Инвентаризация № 12 · Книги для детей и юношества · Идёт подсчёт");
    PageHead head(title);
    auto *action = new Button(QStringLiteral("Отменить инвентаризацию"), &head);
    head.addStretch();
    head.addWidget(action);
    head.resize(520, head.sizeHint().height());
    head.show();
    QVERIFY(QTest::qWaitForWindowExposed(&head));
    auto *label = qobject_cast<ElidedLabel *>(head.titleLabel());
    QVERIFY(label);
    QVERIFY(head.minimumSizeHint().width() <= 520);
    QCOMPARE(action->width(), action->sizeHint().width());
    QVERIFY(label->shownText().endsWith(QChar(0x2026)));
    QVERIFY(label->width() > 100);

    head.resize(1600, head.height());
    QTRY_COMPARE(label->shownText(), title);
}

void TestKit::tabsCloseUpInANarrowStrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("usualPadding");
    QTest::newRow("room to spare") << 1100 << true;
    QTest::newRow("the settings at the least window") << 750 << false;
}

// Six tabs in a strip narrower than they are with their usual padding: they close up, and the last
// one still ends inside the strip; with room to spare each keeps its padding.
void TestKit::tabsCloseUpInANarrowStrip()
{
    QFETCH(int, width);
    QFETCH(bool, usualPadding);
    Window w;
    auto *tabs = new Tabs;
    for (const char *label : { "Категории", "Поставщики", "Дополнительные поля", "Импорт и экспорт",
             "Магазин", "Резервные копии" })
        tabs->addTab(QString::fromUtf8(label), QString::fromUtf8(label));
    w.layout->addWidget(tabs, 0, Qt::AlignLeft);
    w.widget.resize(1200, 700);
    QVERIFY(w.show());
    tabs->strip()->setFixedWidth(width);
    QTRY_COMPARE(tabs->strip()->width(), width);
    const QRect last = tabs->tabRect(5);
    QVERIFY2(last.right() < width, qPrintable(QString::number(last.right())));
    const int text = QFontMetrics(Theme::font(Theme::textPx, 550)).horizontalAdvance(u"Магазин"_s);
    QCOMPARE(tabs->tabRect(4).width() == text + 24, usualPadding);
    QVERIFY(tabs->tabRect(4).width() > text);
}

void TestKit::outlineRingOnlyForKeyboardFocus_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("ring");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("mnemonic") << int(Qt::ShortcutFocusReason) << true;
    QTest::newRow("click") << int(Qt::MouseFocusReason) << false;
    QTest::newRow("handed over by the program") << int(Qt::OtherFocusReason) << false;
    QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("popup closed") << int(Qt::PopupFocusReason) << false;
}

// The outline appears where the user moved the focus with the keyboard, as the platform draws it;
// focus put there by a click or by the program (a dialog opening, the tour ending) shows none.
void TestKit::outlineRingOnlyForKeyboardFocus()
{
    QFETCH(int, reason);
    QFETCH(bool, ring);
    Window w;
    auto *button = new Button(QStringLiteral("Сохранить"));
    w.layout->addWidget(button);
    QVERIFY(w.show());
    auto shownRings = [&] {
        int n = 0;
        for (FocusRing *r : w.widget.findChildren<FocusRing *>())
            n += r->isVisible() && r->kind() == FocusRing::Kind::Outline;
        return n;
    };
    w.elsewhere->setFocus(Qt::OtherFocusReason);
    QCOMPARE(shownRings(), 0);
    button->setFocus(Qt::FocusReason(reason));
    QVERIFY(button->hasFocus());
    QCOMPARE(shownRings(), ring ? 1 : 0);
    w.elsewhere->setFocus(Qt::TabFocusReason);
    QCOMPARE(shownRings(), 0);
}

void TestKit::themeSchemesAndTabularDigits()
{
    Theme *theme = Theme::instance();
    QSignalSpy changed(theme, &Theme::changed);
    theme->forceScheme(ColorScheme::Dark);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(Theme::color(Token::Bg), QColor(QStringLiteral("#111318")));
    QCOMPARE(Theme::color(Token::Accent), QColor(QStringLiteral("#5b8def")));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#111318")));
    theme->forceScheme(ColorScheme::Light);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(Theme::color(Token::Bg), QColor(QStringLiteral("#f4f5f7")));
    QCOMPARE(Theme::color(Token::ModalDim).alpha(), 77); // 30 %
    QCOMPARE(Theme::color(Token::DrawerDim).alpha(), 41); // 16 %
    QCOMPARE(Theme::color(Token::TourVeil), QColor(0, 0, 0, 115)); // black at 45 %
    QVERIFY(!qApp->styleSheet().contains(QStringLiteral("#111318")));

    // Following the system: a dark application palette (what a dark appearance gives) switches the
    // scheme live, and a light one switches it back.
    theme->forceScheme(std::nullopt);
    const QPalette original = QGuiApplication::palette();
    QPalette darkPalette = original;
    darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(darkPalette);
    QTRY_COMPARE(theme->scheme(), ColorScheme::Dark);
    QPalette lightPalette = original;
    lightPalette.setColor(QPalette::Window, QColor(239, 239, 239));
    QApplication::setPalette(lightPalette);
    QTRY_COMPARE(theme->scheme(), ColorScheme::Light);
    QApplication::setPalette(original);
    theme->forceScheme(ColorScheme::Light);

    // Numbers line up in columns only if every digit is as wide as every other.
    QVERIFY(Theme::hasTabularDigits(Theme::numberFont()));
    QVERIFY(Theme::hasTabularDigits(Theme::numberFont(30, 700)));
}

QTEST_MAIN(TestKit)
#include "tst_kit.moc"

void TestKit::stretchedShadowMatchesWholeBlur_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("blur");
    // The shadows the kit paints: a window-wide card, a drawer, a toast, and panels just at and
    // just under the size where stretching starts, or thin in one direction only.
    QTest::newRow("card") << QSize(1240, 650) << qreal(Theme::radius) << qreal(2);
    QTest::newRow("drawer") << QSize(480, 760) << qreal(12) << qreal(32);
    QTest::newRow("toast") << QSize(360, 56) << qreal(Theme::radius) << qreal(12);
    QTest::newRow("fractional radius") << QSize(301, 97) << qreal(6.5) << qreal(7.5);
    QTest::newRow("small square") << QSize(30, 30) << qreal(Theme::radius) << qreal(2);
    QTest::newRow("thin bar") << QSize(600, 4) << qreal(2) << qreal(12);
}

void TestKit::stretchedShadowMatchesWholeBlur()
{
    QFETCH(QSize, size);
    QFETCH(qreal, radius);
    QFETCH(qreal, blur);
    const QColor color(0, 0, 0, 90);
    const QImage painted = Shadow::image(size, radius, color, blur);
    const QImage whole = Shadow::image(size, radius, color, blur, Shadow::Making::Whole);
    QCOMPARE(painted.size(), whole.size());
    // The blur's floating sums run over rows of other lengths, so a pixel may be one level apart.
    int worst = 0;
    QPoint at;
    for (int y = 0; y < whole.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
        for (int x = 0; x < whole.width(); ++x) {
            const int d = std::abs(qAlpha(a[x]) - qAlpha(b[x]));
            if (d > worst) {
                worst = d;
                at = QPoint(x, y);
            }
        }
    }
    QVERIFY2(worst <= 1,
        qPrintable(QStringLiteral("alpha differs by %1 at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
    // Not all empty: the comparison means something.
    QVERIFY(qAlpha(whole.pixel(whole.width() / 2, whole.height() / 2)) > 0);
}

void TestKit::dateCalendarTakesADayOnOneClick()
{
    Window w;
    auto *date = new DateInput;
    date->setValue(QStringLiteral("2026-12-19"));
    w.layout->addWidget(date);
    QVERIFY(w.show());
    QSignalSpy changed(date, &DateInput::valueChanged);
    QTest::mouseClick(date->findChild<QPushButton *>(QStringLiteral("datePick")), Qt::LeftButton);
    auto *popover = w.widget.findChild<Popover *>(QStringLiteral("datePopover"));
    QVERIFY(popover);
    QTRY_VERIFY(popover->isOpen());
    auto *view = popover->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    // The 15th is in every month's grid once.
    QModelIndex fifteenth;
    for (int r = 0; r < view->model()->rowCount() && !fifteenth.isValid(); ++r) {
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QModelIndex index = view->model()->index(r, c);
            if (index.data().toString() == QLatin1String("15"))
                fifteenth = index;
        }
    }
    QVERIFY(fifteenth.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fifteenth).center());
    QCOMPARE(date->value(), QStringLiteral("2026-12-15"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(date->text(), QStringLiteral("15.12.2026"));
    QTRY_VERIFY(!popover->isOpen());
    QVERIFY(date->lineEdit()->hasFocus());
}

void TestKit::dateCalendarInTheKitsColours()
{
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        Window w;
        w.widget.resize(420, 340);
        auto *date = new DateInput;
        date->setValue(QStringLiteral("2026-12-19"));
        w.layout->addWidget(date);
        w.layout->addStretch(1);
        QVERIFY(w.show());
        QTest::mouseClick(date->findChild<QPushButton *>(QStringLiteral("datePick")), Qt::LeftButton);
        auto *calendar = w.widget.findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        // Weekends in the body colour, not Qt's red.
        for (const Qt::DayOfWeek day : { Qt::Saturday, Qt::Sunday })
            QCOMPARE(calendar->weekdayTextFormat(day).foreground().color(), Theme::color(Token::Text));
        // The month arrows are the kit's chevrons in the text colour: every drawn pixel of them is
        // that colour (Qt's own arrows are green).
        for (const char *name : { "qt_calendar_prevmonth", "qt_calendar_nextmonth" }) {
            auto *arrow = calendar->findChild<QToolButton *>(QLatin1String(name));
            QVERIFY(arrow);
            const QImage icon = arrow->icon().pixmap(16, 16).toImage();
            int drawn = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QColor pixel = icon.pixelColor(x, y);
                    if (pixel.alpha() < 200)
                        continue;
                    ++drawn;
                    QCOMPARE(pixel.rgb(), Theme::color(Token::Text).rgb());
                }
            }
            QVERIFY2(drawn >= 4,
                qPrintable(QStringLiteral("%1: %2 drawn of %3x%4")
                               .arg(QLatin1String(name))
                               .arg(drawn)
                               .arg(icon.width())
                               .arg(icon.height())));
        }
        if (!qEnvironmentVariable("QELBO_SCREENSHOTS").isEmpty()) {
            QTest::qWait(400); // the popover's fade
            shoot(&w.widget, QStringLiteral("date-calendar"), scheme);
        }
    }
    Theme::instance()->forceScheme(ColorScheme::Light);
}

void TestKit::datePartsTypedOverAndStepped_data()
{
    QTest::addColumn<int>("clickAt"); // a character position in "19.12.2026"
    QTest::addColumn<QString>("keys"); // digits and separators typed; "+"/"-" are Up/Down
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("selected"); // the part selected afterwards

    QTest::newRow("day typed over") << 1 << u"05"_s << u"2026-12-05"_s << u"12"_s;
    QTest::newRow("a day digit above 3 is a whole day") << 0 << u"7"_s << u"2026-12-07"_s << u"12"_s;
    QTest::newRow("day then month") << 0 << u"0103"_s << u"2026-03-01"_s << u"2026"_s;
    QTest::newRow("month typed over") << 4 << u"02"_s << u"2026-02-19"_s << u"2026"_s;
    QTest::newRow("a day past the month's end is its last") << 0 << u"312"_s << u"2026-02-28"_s << u"2026"_s;
    QTest::newRow("year typed over") << 8 << u"2025"_s << u"2025-12-19"_s << u"2025"_s;
    QTest::newRow("a two-digit year ended by a dot") << 8 << u"25."_s << u"2025-12-19"_s << u"2025"_s;
    QTest::newRow("a dot ends the day") << 0 << u"3."_s << u"2026-12-03"_s << u"12"_s;
    QTest::newRow("day up") << 1 << u"+"_s << u"2026-12-20"_s << u"20"_s;
    QTest::newRow("day down twice") << 1 << u"--"_s << u"2026-12-17"_s << u"17"_s;
    QTest::newRow("month up into the next year") << 3 << u"+"_s << u"2027-01-19"_s << u"01"_s;
    QTest::newRow("year down") << 10 << u"-"_s << u"2025-12-19"_s << u"2025"_s;
    QTest::newRow("typed then stepped") << 0 << u"31+"_s << u"2027-01-31"_s << u"01"_s;
}

void TestKit::datePartsTypedOverAndStepped()
{
    QFETCH(int, clickAt);
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(QString, selected);
    Window w;
    auto *date = new DateInput;
    date->setValue(QStringLiteral("2026-12-19"));
    w.layout->addWidget(date);
    QVERIFY(w.show());
    QLineEdit *edit = date->lineEdit();
    // A click between two characters of the box, which then picks the part there.
    edit->setFocus(Qt::MouseFocusReason);
    const QPoint at = pointAt(edit, clickAt);
    QVERIFY(at.x() >= 0);
    QTest::mouseClick(edit, Qt::LeftButton, {}, at);
    QTRY_VERIFY(edit->hasSelectedText());
    for (const QChar key : keys) {
        if (key == u'+' || key == u'-')
            QTest::keyClick(edit, key == u'+' ? Qt::Key_Up : Qt::Key_Down);
        else
            QTest::keyClick(edit, key.toLatin1());
    }
    QCOMPARE(date->value(), value);
    QCOMPARE(edit->selectedText(), selected);
    // Leaving the box shows the value in full.
    w.elsewhere->setFocus();
    QCOMPARE(date->text(), DateInput::display(value));
}

// A barcode scanned while the day is selected goes to the scan, and the box shows and holds the date
// it had; its Enter saves nothing.
void TestKit::datePartsSurviveAScannerBurst()
{
    Window w;
    auto *date = new DateInput;
    date->setValue(QStringLiteral("2026-12-19"));
    w.layout->addWidget(date);
    auto *listener = new ScanListener(&w.widget);
    QSignalSpy scanned(listener, &ScanListener::codeScanned);
    QVERIFY(w.show());
    QLineEdit *edit = date->lineEdit();
    edit->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(edit, Qt::LeftButton, {}, pointAt(edit, 1));
    QTRY_COMPARE(edit->selectedText(), QStringLiteral("19"));
    QSignalSpy returned(date, &TextInput::returnPressed);
    QTest::keyClicks(edit, QStringLiteral("4607123456789"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.at(0).at(0).toString(), QStringLiteral("4607123456789"));
    QCOMPARE(returned.size(), 0);
    QCOMPARE(date->value(), QStringLiteral("2026-12-19"));
    QCOMPARE(date->text(), QStringLiteral("19.12.2026"));
}

void TestKit::tooltipLeavesWithPointerAndFocus()
{
    Window w;
    auto *trigger = new Button(Button::Variant::Ghost, QStringLiteral("%"));
    w.layout->addWidget(trigger);
    Tooltip *tip = Tooltip::attach(trigger, QStringLiteral("Скидка на эту позицию"));
    QVERIFY(w.show());

    // The pointer rests on the trigger: the bubble shows; it leaves: the bubble goes.
    QTest::mouseMove(trigger, trigger->rect().center());
    QTRY_VERIFY(tip->isShown());
    QTest::mouseMove(w.elsewhere, w.elsewhere->rect().center());
    QTRY_VERIFY(!tip->isShown());
    // A new text (the line's discount recomputed) does not bring the closed bubble back.
    tip->setText(QStringLiteral("Скидка на позицию: −10,00 ₽"));
    QVERIFY(!tip->isShown());

    // The keyboard focus brings it at once and takes it along when it moves on.
    trigger->setFocus(Qt::TabFocusReason);
    QVERIFY(tip->isShown());
    tip->setText(QStringLiteral("Скидка на эту позицию"));
    QVERIFY(tip->isShown());
    w.elsewhere->setFocus(Qt::TabFocusReason);
    QVERIFY(!tip->isShown());
    tip->setText(QStringLiteral("Скидка на позицию: −5,00 ₽"));
    QVERIFY(!tip->isShown());

    // The trigger moves away from under a resting pointer (its row re-laid out): no Leave comes, and
    // the bubble goes all the same.
    QTest::mouseMove(trigger, trigger->rect().center());
    QTRY_VERIFY(tip->isShown());
    w.layout->removeWidget(trigger);
    trigger->move(trigger->x(), trigger->y() + 300);
    QTRY_VERIFY(!tip->isShown());
}

void TestKit::qtTooltipsLookLikeTheKit()
{
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        Window w;
        QVERIFY(w.show());
        QToolTip::showText(
            w.elsewhere->mapToGlobal(QPoint(10, 10)), QStringLiteral("Скидка на эту позицию"), w.elsewhere);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->inherits("QTipLabel") && top->isVisible())
                    return top;
            }
            return static_cast<QWidget *>(nullptr);
        }()));
        // The kit's bubble: the body-text colour behind, the surface colour for the letters.
        const QImage picture = tip->grab().toImage();
        QCOMPARE(picture.pixelColor(picture.width() / 2, 1).rgb(), Theme::color(Token::Text).rgb());
        QCOMPARE(tip->palette().color(QPalette::ToolTipText), Theme::color(Token::Surface));
        shoot(tip, QStringLiteral("qt-tooltip"), scheme);
        QToolTip::hideText();
    }
    Theme::instance()->forceScheme(ColorScheme::Light);
}
