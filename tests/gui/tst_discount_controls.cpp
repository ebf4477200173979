// The two discount controls of the cart: the editor's number and unit, and the line's trigger, panel,
// tooltip and "Убрать скидку".

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/pos/discount_editor.h"
#include "gui/pos/line_discount_button.h"
#include "support/key_input.h"
#include "support/window_key.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Checks how a discount travels between the cart's widgets and their owner. Typing, switching the
// unit or removing the discount emits changed with the text and the mode; the owner answers
// through setDiscount or setLine, and setDiscount emits nothing back. DiscountEditor is tested
// alone first, then LineDiscountButton's texts from a table, then the button with its panel open.
// The money passed to setLine is in hundredths of a rouble, and the expected texts use this minus
// sign, U+2212, instead of the ASCII hyphen.
const QChar kMinus(0x2212);
} // namespace

class TestDiscountControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editorPassesTextAndMode();
    void trigger_data();
    void trigger();
    void panelAndRemove();
};

void TestDiscountControls::editorPassesTextAndMode()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editor = new DiscountEditor(texts::pos::receiptDiscount(), &window);
    layout->addWidget(editor);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The field takes the focus by itself once the window is shown; nothing here clicks it. Focus
    // may arrive a little later, hence the retry.
    QTRY_VERIFY(editor->input()->lineEdit()->hasFocus());
    QCOMPARE(editor->input()->lineEdit()->accessibleName(), texts::pos::receiptDiscount());
    QCOMPARE(editor->unitSwitch()->accessibleName(), texts::pos::discountUnit());
    QCOMPARE(editor->input()->width(), 110);

    QSignalSpy spy(editor, &DiscountEditor::changed);
    editor->setDiscount(QStringLiteral("5"), DiscountMode::Amount);
    // Setting the discount from code stays silent, so an owner can write a value back without
    // setting off another change.
    QCOMPARE(spy.size(), 0);
    QCOMPARE(editor->value(), QStringLiteral("5"));
    QCOMPARE(editor->mode(), DiscountMode::Amount);

    // Empties the field so that the typed digits do not join the earlier 5, and puts the unit back
    // to percent.
    editor->setDiscount(QString(), DiscountMode::Percent);
    QTest::keyClicks(editor->input()->lineEdit(), QStringLiteral("10"));
    // One signal for each keystroke, first "1" and then "10"; the second setDiscount added none.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("10"));
    QCOMPARE(spy.last().at(1).value<DiscountMode>(), DiscountMode::Percent);

    // Switching the unit keeps the number: 10 % becomes 10 ₽.
    const QRect seg = editor->unitSwitch()->rect();
    // Three quarters of the width falls in the right-hand one of two equal segments, the amount:
    // in a control 80 wide, x is 60.
    QTest::mouseClick(
        editor->unitSwitch(), Qt::LeftButton, {}, QPoint(seg.width() * 3 / 4, seg.height() / 2));
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("10"));
    QCOMPARE(spy.last().at(1).value<DiscountMode>(), DiscountMode::Amount);
    // The chosen segment again changes nothing.
    QTest::mouseClick(
        editor->unitSwitch(), Qt::LeftButton, {}, QPoint(seg.width() * 3 / 4, seg.height() / 2));
    QCOMPARE(spy.size(), 3);
}

// Each row gives the typed text, its unit and the discount already worked out, then the trigger
// text and tooltip expected for them.
void TestDiscountControls::trigger_data()
{
    QTest::addColumn<QString>("disc");
    QTest::addColumn<DiscountMode>("mode");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");

    const QString hint = texts::pos::lineDiscountHint();
    const QString named = texts::pos::lineDiscount() + QStringLiteral(": ") + kMinus;
    QTest::newRow("none") << "" << DiscountMode::Percent << qint64(0) << "" << hint;
    QTest::newRow("unreadable gives none") << "abc" << DiscountMode::Percent << qint64(0) << "" << hint;
    // The trigger repeats the percentage as typed, while the tooltip gives the money: 125
    // hundredths read as 1,25 ₽.
    QTest::newRow("percent as typed")
        << "12,5" << DiscountMode::Percent << qint64(125) << QString(kMinus + QStringLiteral("12,5 %"))
        << QString(named + QStringLiteral("1,25\u00a0₽"));
    // An amount is written as money with two decimals in both places, so a typed 5,5 with a
    // discount of 550 reads 5,50 ₽. The space before the rouble sign is a no-break one.
    QTest::newRow("amount as money") << "5,5" << DiscountMode::Amount << qint64(550)
                                     << QString(kMinus + QStringLiteral("5,50\u00a0₽"))
                                     << QString(named + QStringLiteral("5,50\u00a0₽"));
}

void TestDiscountControls::trigger()
{
    QFETCH(QString, disc);
    QFETCH(DiscountMode, mode);
    QFETCH(qint64, discount);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);

    // The button is not shown in this test; its texts and size hints can be read without a window.
    LineDiscountButton button;
    button.setLine(disc, mode, discount);
    QCOMPARE(button.triggerText(), text);
    QCOMPARE(button.trigger()->text(), text);
    QCOMPARE(button.tooltipText(), tooltip);
    // The tooltip is checked twice: as the button reports it and as it is attached to the trigger.
    QCOMPARE(Tooltip::of(button.trigger())->text(), tooltip);
    QCOMPARE(button.trigger()->accessibleName(), texts::pos::addDiscount());
    // Without a discount the trigger is a 30 by 30 square; with one it has to grow wider to hold
    // the text.
    if (text.isEmpty())
        QCOMPARE(button.trigger()->sizeHint(), QSize(30, 30));
    else
        QVERIFY(button.trigger()->sizeHint().width() > 30);
}

// Follows one discount through an open panel: typed, confirmed by the owner, removed, and
// confirmed as gone. The test plays the owner by calling setLine after the changes, as the remove
// button follows the discount set there.
void TestDiscountControls::panelAndRemove()
{
    QWidget window;
    window.resize(600, 400);
    auto *layout = new QVBoxLayout(&window);
    auto *button = new LineDiscountButton(&window);
    layout->addWidget(button);
    layout->addStretch(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(button, &LineDiscountButton::changed);

    QTest::mouseClick(button->trigger(), Qt::LeftButton);
    QVERIFY(button->isOpen());
    QTRY_VERIFY(button->editor()->input()->lineEdit()->hasFocus());
    // No discount has been set yet, so there is nothing to remove.
    QVERIFY(!button->removeButton()->isVisible());
    typeText(button->editor()->input()->lineEdit(), QStringLiteral("10"));
    // Only the last signal matters, since typing may report the text before it is complete.
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("10"));
    // The owner works out the discount and tells the button.
    button->setLine(QStringLiteral("10"), DiscountMode::Amount, 1000);
    QVERIFY(button->removeButton()->isVisible());
    QCOMPARE(button->editor()->value(), QStringLiteral("10"));

    QTest::mouseClick(button->removeButton(), Qt::LeftButton);
    // Removing reports an empty text but keeps the unit, so the amount mode set above comes back
    // with it.
    QCOMPARE(spy.last().at(0).toString(), QString());
    QCOMPARE(spy.last().at(1).value<DiscountMode>(), DiscountMode::Amount);
    // The editor is cleared by the click itself, before the owner answers.
    QCOMPARE(button->editor()->value(), QString());
    button->setLine(QString(), DiscountMode::Amount, 0);
    QVERIFY(!button->removeButton()->isVisible());
    // Removing the discount leaves the panel open, so another one can be typed straight away;
    // Escape closes it below.
    QVERIFY(button->isOpen());

    QTest::keyClick(button->editor()->input()->lineEdit(), Qt::Key_Escape);
    QVERIFY(!button->isOpen());
}

QTEST_MAIN(TestDiscountControls)
#include "tst_discount_controls.moc"
