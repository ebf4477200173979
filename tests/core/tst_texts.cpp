/*
 * Pins the user-visible Russian texts to exact strings. One table-driven test walks lists of code
 * and label pairs and looks each code up again, another checks texts built from numbers and units,
 * and the third checks characters that look alike on screen. Each _data method fills the rows, and
 * the method of the same name without the suffix runs once per row. The texts are produced while
 * the rows are being filled, except in the section test, which stores function pointers and calls
 * them later.
 */
#include "core/base/formatting.h"
#include "core/base/texts.h"

#include <QTest>

class TstTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codeSections_data();
    void codeSections();
    void builders_data();
    void builders();
    void typography_data();
    void typography();
};

using Section = const texts::CodeTexts &(*)();
using Lookup = QString (*)(QStringView);
// Test data columns hold their values as QVariant, so these function pointer types must be known
// to the meta-type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Section)
Q_DECLARE_METATYPE(Lookup)

void TstTexts::codeSections_data()
{
    // Each row carries two functions and two parallel lists: codes[i] belongs to labels[i]. A new
    // code in one of these sections needs an entry in both lists, at the same position.
    QTest::addColumn<Section>("entries");
    QTest::addColumn<Lookup>("label");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("labels");

    // Selectors list the choices in exactly this order.
    QTest::newRow("businessTypes") << Section(&texts::businessTypes::entries)
                                   << Lookup(&texts::businessTypes::label)
                                   << QStringList { QStringLiteral("bookshop"), QStringLiteral("retail"),
                                          QStringLiteral("wholesale"), QStringLiteral("production") }
                                   << QStringList { QStringLiteral("Книжный магазин"),
                                          QStringLiteral("Розница"), QStringLiteral("Опт"),
                                          QStringLiteral("Производство") };
    QTest::newRow("roles") << Section(&texts::roles::entries) << Lookup(&texts::roles::label)
                           << QStringList { QStringLiteral("owner"), QStringLiteral("cashier") }
                           << QStringList { QStringLiteral("Владелец"), QStringLiteral("Кассир") };
    QTest::newRow("units") << Section(&texts::units::entries) << Lookup(&texts::units::label)
                           << QStringList { QStringLiteral("pcs"), QStringLiteral("kg"), QStringLiteral("l"),
                                  QStringLiteral("m") }
                           << QStringList { QStringLiteral("шт"), QStringLiteral("кг"), QStringLiteral("л"),
                                  QStringLiteral("м") };
    // The code "count" stands for a stocktaking correction here, so its label cannot be guessed
    // from the code alone.
    QTest::newRow("writeoff.reasons")
        << Section(&texts::writeoff::reasons::entries) << Lookup(&texts::writeoff::reasons::label)
        << QStringList { QStringLiteral("damaged"), QStringLiteral("lost"), QStringLiteral("count"),
               QStringLiteral("other") }
        << QStringList { QStringLiteral("Повреждён"), QStringLiteral("Утерян"),
               QStringLiteral("Корректировка по инвентаризации"), QStringLiteral("Другое") };
    QTest::newRow("history.kinds") << Section(&texts::history::kinds::entries)
                                   << Lookup(&texts::history::kinds::label)
                                   << QStringList { QStringLiteral("receipt"), QStringLiteral("sale"),
                                          QStringLiteral("writeoff"), QStringLiteral("return") }
                                   << QStringList { QStringLiteral("Приход"), QStringLiteral("Продажа"),
                                          QStringLiteral("Списание"), QStringLiteral("Возврат") };
    QTest::newRow("settings.fieldTypes")
        << Section(&texts::settings::fieldTypes::entries) << Lookup(&texts::settings::fieldTypes::label)
        << QStringList { QStringLiteral("text"), QStringLiteral("number"), QStringLiteral("date"),
               QStringLiteral("bool") }
        << QStringList { QStringLiteral("Текст"), QStringLiteral("Число"), QStringLiteral("Дата"),
               QStringLiteral("Да/Нет") };
}

// Checks a section both ways: entries() must give the codes and labels in order, and label() must
// find the same text for each code. Lookups that miss return their input, so "BOOKSHOP" comes back
// as "BOOKSHOP" and not as the label of "bookshop".
void TstTexts::codeSections()
{
    QFETCH(Section, entries);
    QFETCH(Lookup, label);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, labels);

    // Whole lists are compared, so a missing, extra or swapped entry fails the row.
    QStringList gotCodes, gotLabels;
    for (const texts::CodeText &e : entries()) {
        gotCodes << e.code;
        gotLabels << e.text;
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotLabels, labels);
    // Indexing labels by a position in codes is in range here: one code and one label were
    // collected per entry, and a failed comparison above would already have returned.
    for (qsizetype i = 0; i < codes.size(); ++i)
        QCOMPARE(label(codes[i]), labels[i]);

    // A code the table does not know (a newer database, a typo in stored data) shows as itself.
    QCOMPARE(label(u"unknown_code"), QStringLiteral("unknown_code"));
    // An empty code has no label and gives an empty text. QString comparison treats null and empty
    // as equal, so either passes.
    QCOMPARE(label(u""), QString());
    // Codes are case-sensitive.
    QCOMPARE(label(codes.first().toUpper()), codes.first().toUpper());
}

// The builders take different parameters, so each is called right here and the row keeps only the
// finished string. That lets one two-column table cover them all.
void TstTexts::builders_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stock.lowChip") << texts::stock::lowChip(7) << QStringLiteral("Заканчивается: 7");
    // Runs three functions together: formatQty(2.5) gives "2,5" with a decimal comma, label(u"kg")
    // gives "кг", and lowHint joins them.
    QTest::newRow("stock.lowHint, fractional minimum") << texts::stock::lowHint(
        formatQty(2.5), texts::units::label(u"kg")) << QStringLiteral("Мало · минимум 2,5 кг");
    // A whole quantity shows no decimal part: 10 stays "10", not "10,0".
    QTest::newRow("stock.lowHint, pieces") << texts::stock::lowHint(formatQty(10),
        texts::units::label(u"pcs")) << QStringLiteral("Мало · минимум 10 шт");
    QTest::newRow("stock.lowAlertText")
        << texts::stock::lowAlertText(3) << QStringLiteral("3 поз. ниже минимального остатка");
    QTest::newRow("pos.items") << texts::pos::items(12) << QStringLiteral("Позиций: 12");
    // Zero still yields the full text, not an empty string.
    QTest::newRow("pos.items, empty cart") << texts::pos::items(0) << QStringLiteral("Позиций: 0");
    // Counts are plain digits, never grouped.
    QTest::newRow("settings.imported")
        << texts::settings::imported(12500) << QStringLiteral("Импортировано товаров: 12500");
}

void TstTexts::builders()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

// Most special characters are written as code points in the expected value, so an editor that
// swaps a look-alike in this source cannot quietly change what is expected.
void TstTexts::typography_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The characters that are easy to lose to a keyboard layout or an editor: em dash, guillemets,
    // middle dot, rouble sign, ё.
    QTest::newRow("common.none") << texts::common::none() << QString(QChar(0x2014));
    // Wrapped in QString because the column holds QString and a bare QChar would be a different
    // type.
    QTest::newRow("pos.amount") << texts::pos::amount() << QString(QChar(0x20BD));
    // + binds tighter than <<, so the joined string goes into the row as one value.
    QTest::newRow("pos.discountUnit")
        << texts::pos::discountUnit() << QStringLiteral("Скидка в % или ") + QChar(0x20BD);
    QTest::newRow("writeoff.noteRequired") << texts::writeoff::noteRequired()
                                           << QStringLiteral("Для причины ") + QChar(0x00AB)
            + QStringLiteral("Другое") + QChar(0x00BB) + QStringLiteral(" нужно примечание");
    // The arguments are ready-made strings, so this row tests the middle dot without depending on
    // formatQty or the unit labels.
    QTest::newRow("stock.lowHint") << texts::stock::lowHint(QStringLiteral("1"),
        QStringLiteral("л")) << QStringLiteral("Мало ") + QChar(0x00B7) + QStringLiteral(" минимум 1 л");
    // The ё is typed directly here; a text spelled with a plain е would fail the comparison.
    QTest::newRow("receipt.done") << texts::receipt::done() << QStringLiteral("Приход проведён");
    // The placeholders are expected untouched: progress() returns a template that still has to be
    // filled in.
    QTest::newRow("tour.progress") << texts::tour::progress()
                                   << QStringLiteral("Шаг {{current}} из {{total}}");
    QTest::newRow("appName") << texts::appName() << QStringLiteral("Qelbo");
    // The two adjacent literals join into one string, so the space after "Закупочная" at the end
    // of the first is needed.
    QTest::newRow("settings.importHint")
        << texts::settings::importHint()
        << QStringLiteral("Колонки: Название, Автор, Издательство, Категория, Штрихкод, Артикул, Закупочная "
                          "цена, Цена продажи, Остаток, Мин. остаток");
}

void TstTexts::typography()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Equality alone would accept a no-break space pasted into both the text and the expectation,
    // which is why the check after it looks at the text by itself.
    QCOMPARE(text, expected);
    // Spaces inside texts are ordinary ones; only formatted numbers carry U+00A0.
    QVERIFY(!text.contains(QChar(0x00A0)));
}

// Runs without a GUI application, since only strings are compared. The .moc include below is
// needed because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TstTexts)
#include "tst_texts.moc"
