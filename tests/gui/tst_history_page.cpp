/*
 * Exercises the stock movement history screen against a database filled once at the start: its
 * rows and filters, failed loads, the Excel export, column widths, tooltips and the fit in the
 * shell's window. A test builds a page of its own, alone or inside an AppShell, waits for the rows
 * to load, works the controls by click, key and pointer, and then compares the model, the widgets
 * or the workbook read back from disk. The fixture and the ids of its movements are shared, so a
 * movement added by one test is seen by those that run later.
 */
#include "support/screen_fixture.h"
#include "support/workbook_reader.h"

#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_input.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/popup_list.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/reports/history_model.h"
#include "gui/reports/history_page.h"
#include "gui/reports/workbook_export.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared here, and the tests depend on it: those
// expecting five recent movements, or a single sale, must stay ahead of the first one that calls
// addLongLabel.
class TestHistoryPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void rows_data();
    void rows();
    void kindFilterBothWays();
    void emptyRange();
    void newestThousand();
    void latestFilterWins();
    void failedLoadKeepsRows();
    void exportWritesWhatIsShown();
    void exportWritesTheWholePeriod();
    void cashierSeesIt();
    void columnsFitTheirTexts();
    void cutNameInTooltip();
    void headFitsTheWindow_data();
    void headFitsTheWindow();
    void tableFitsTheWindow_data();
    void tableFitsTheWindow();
    void screenshots();

private:
    std::unique_ptr<HistoryPage> openPage();
    static void choose(SelectInput *select, int index);
    static void typeDate(DateInput *input, const QString &text);
    static int rowOf(HistoryModel *model, qint64 id);
    void addLongLabel();

    // Owns the database and storage the pages work on, so it has to outlive them; the tests keep
    // their pages as locals, gone before cleanupTestCase resets it.
    std::unique_ptr<ScreenFixture> f;
    // Ids by short name: the movements, and the user "anna". addLongLabel takes the presence of
    // "long" as its sign of being done, so that key must be read with value(); operator[] would
    // insert it.
    QHash<QString, qint64> ids;
};

// Lays down three groups that the counts below rest on: five movements in December, one receipt in
// October, and 1005 receipts in June, five more than the table shows.
void TestHistoryPage::initTestCase()
{
    Theme::instance()->forceScheme(ColorScheme::Light);
    f = std::make_unique<ScreenFixture>();
    const qint64 boris = f->addUser(u"Борис"_s);
    // A name this long overfills the user column; addLongLabel puts it on its sale.
    ids[u"anna"_s] = f->addUser(u"Анна Владимировна Старостина-Белозерская"_s);
    const QList<qint64> book = f->addProduct(u"Война и мир"_s, { u"Твёрдая"_s, u"Мягкая"_s });
    const qint64 sugar = f->addProduct(u"Сахар"_s, { u"Основной"_s }, 9000, 12000, u"kg"_s).first();
    const qint64 pen = f->addProduct(u"Ручка"_s).first();
    ids[u"old"_s] = f->addMovement(pen, 5, u"receipt"_s, u"2026-10-01 10:00"_s);
    ids[u"receipt"_s] = f->addMovement(book[0], 3, u"receipt"_s, u"2026-12-01 10:00"_s, {}, {}, boris);
    ids[u"sale"_s] = f->addMovement(book[1], -2, u"sale"_s, u"2026-12-02 11:00"_s);
    ids[u"count"_s] = f->addMovement(
        sugar, -1.5, u"writeoff"_s, u"2026-12-03 12:00"_s, u"count"_s, u"пересчёт в зале"_s, boris);
    ids[u"import"_s] = f->addMovement(sugar, 0.125, u"receipt"_s, u"2026-12-04 13:00"_s, {}, u"Импорт"_s);
    ids[u"single"_s] = f->addMovement(pen, -1, u"writeoff"_s, u"2026-12-15 09:00"_s, u"damaged"_s);
    // A June crowded with movements, for the cap.
    f->db->execute(u"BEGIN"_s);
    // 1 + i % 28 runs the days from 01 to 28 and starts over, so each date is valid for June: i =
    // 27 gives 28, i = 28 gives 01, and the last, i = 1004, gives 25. The transaction around the
    // loop spares a commit for each insert.
    for (int i = 0; i < 1005; ++i)
        f->addMovement(pen, 1, u"receipt"_s, u"2026-06-%1 10:00"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0')));
    f->db->execute(u"COMMIT"_s);
}

void TestHistoryPage::cleanupTestCase()
{
    f.reset();
}

// Callers attach their spy to loaded after this returns and still expect to catch the first load.
// Nothing here may therefore run the event loop: a wait added for the window would let the signal
// pass unheard.
std::unique_ptr<HistoryPage> TestHistoryPage::openPage()
{
    auto page = std::make_unique<HistoryPage>(f->context());
    page->resize(1100, 700);
    page->show();
    return page;
}

// Picks an option as a user would, by opening the list and pressing Return on it. The index is the
// option's position: 0 all, 1 receipt, 2 sale, 3 write-off, 4 return. A failed check in here
// leaves only this helper, and the calling test runs on.
void TestHistoryPage::choose(SelectInput *select, int index)
{
    select->openList();
    PopupList *list = select->list();
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    list->setHighlighted(index);
    QTest::keyClick(list, Qt::Key_Return);
}

// Replaces the whole text of the field. Clearing needs a key of its own, since keyClicks with an
// empty string sends nothing and would leave the old date standing. Dates arrive letter by letter,
// so callers poll for the final value.
void TestHistoryPage::typeDate(DateInput *input, const QString &text)
{
    input->lineEdit()->selectAll();
    if (text.isEmpty())
        QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
    else
        QTest::keyClicks(input->lineEdit(), text);
}

// Gives -1 when no row has the id, which rows() also uses to show that a movement lies outside the
// period.
int TestHistoryPage::rowOf(HistoryModel *model, qint64 id)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data(HistoryModel::IdRole).toLongLong() == id)
            return r;
    }
    return -1;
}

// The first column is a key into ids, the rest is what the row must show. A product with two
// variants shows title and variant, one with a single variant just its title. Changes carry a sign
// and a decimal comma, so 0.125 reads "+0,125", and the negative ones are drawn in the danger
// colour.
void TestHistoryPage::rows_data()
{
    QTest::addColumn<QString>("movement");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("danger");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("user");
    QTest::newRow("sale of 2, variant named") << u"sale"_s << u"Продажа"_s << u"Война и мир · Мягкая"_s
                                              << u"-2"_s << true << QString() << QString();
    QTest::newRow("receipt of 3 by a user") << u"receipt"_s << u"Приход"_s << u"Война и мир · Твёрдая"_s
                                            << u"+3"_s << false << QString() << u"Борис"_s;
    QTest::newRow("stock-count write-off with its note")
        << u"count"_s << u"Списание · Корректировка по инвентаризации"_s << u"Сахар"_s << u"-1,5"_s << true
        << u"пересчёт в зале"_s << u"Борис"_s;
    QTest::newRow("import of 0.125 kg")
        << u"import"_s << u"Приход"_s << u"Сахар"_s << u"+0,125"_s << false << u"Импорт"_s << QString();
    QTest::newRow("single variant: title only") << u"single"_s << u"Списание · Повреждён"_s << u"Ручка"_s
                                                << u"-1"_s << true << QString() << QString();
}

void TestHistoryPage::rows()
{
    QFETCH(QString, movement);
    QFETCH(QString, kind);
    QFETCH(QString, product);
    QFETCH(QString, change);
    QFETCH(bool, danger);
    QFETCH(QString, note);
    QFETCH(QString, user);

    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    HistoryModel *model = page->model();
    // The last 30 days, newest first; the October receipt is older.
    QCOMPARE(page->from(), u"2026-11-15"_s);
    QCOMPARE(page->to(), u"2026-12-15"_s);
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(rowOf(model, ids[u"old"_s]), -1);
    QCOMPARE(model->index(0, 0).data(HistoryModel::IdRole).toLongLong(), ids[u"single"_s]);

    // A name missing from ids would look up id 0 here, find no row, and stop at the check that
    // follows.
    const int r = rowOf(model, ids[movement]);
    QVERIFY(r >= 0);
    QCOMPARE(model->index(r, HistoryModel::Kind).data().toString(), kind);
    QCOMPARE(model->index(r, HistoryModel::Product).data().toString(), product);
    QCOMPARE(model->index(r, HistoryModel::Change).data().toString(), change);
    QCOMPARE(model->index(r, HistoryModel::Note).data().toString(), note);
    QCOMPARE(model->index(r, HistoryModel::User).data().toString(), user);
    const QVariant colour = model->index(r, HistoryModel::Change).data(Qt::ForegroundRole);
    // No colour at all and a colour other than Danger both count as not dangerous, so receipts are
    // free to use either.
    QCOMPARE(colour.isValid() && colour.value<QColor>() == Theme::color(Token::Danger), danger);
    // The date as the query gives it, in muted text.
    QVERIFY(QRegularExpression(u"^2026-12-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                .match(model->index(r, HistoryModel::Date).data().toString())
                .hasMatch());
    QCOMPARE(model->index(r, HistoryModel::Date).data(Qt::ForegroundRole).value<QColor>(),
        Theme::color(Token::Muted));
    QVERIFY(page->table()->isNumberColumn(HistoryModel::Change));
    QVERIFY(!page->showsEmptyState());
}

void TestHistoryPage::kindFilterBothWays()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(page->kindSelect()->currentLabel(), u"Операция: все"_s);
    // All, and each kind of movement: receipt, sale, write-off, return.
    QCOMPARE(page->kindSelect()->options().size(), 5);

    // Of the five recent movements two are write-offs, "count" and "single". The rows are checked
    // as well as their number, since two rows of another kind would also make 2.
    choose(page->kindSelect(), 3); // Списание
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(page->kind(), u"writeoff"_s);
    QCOMPARE(page->model()->rowCount(), 2);
    for (const MovementRow &row : page->model()->rows())
        QCOMPARE(row.kind, u"writeoff"_s);

    choose(page->kindSelect(), 0);
    QTRY_COMPARE(loaded.size(), 3);
    // An empty kind means no filter, so all five rows come back.
    QCOMPARE(page->kind(), QString());
    QCOMPARE(page->model()->rowCount(), 5);
}

void TestHistoryPage::emptyRange()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    typeDate(page->rangeInput()->fromInput(), u"01.01.2020"_s);
    typeDate(page->rangeInput()->toInput(), u"02.01.2020"_s);
    // Polled, because the page takes up a typed date in its own time. Loads are not counted here,
    // as two fields are typed one after the other.
    QTRY_COMPARE(page->to(), u"2020-01-02"_s);
    QTRY_VERIFY(page->showsEmptyState());
    QCOMPARE(page->model()->rowCount(), 0);
    QCOMPARE(page->emptyState()->text(), u"Ничего не найдено"_s);
    QVERIFY(page->emptyState()->isVisible());

    // A cleared end date takes every day from the start on.
    typeDate(page->rangeInput()->toInput(), QString());
    QTRY_COMPARE(page->to(), QString());
    // From 1 January 2020 on, all 5 + 1 + 1005 = 1011 movements match, and the table stops at its
    // limit of 1000.
    QTRY_COMPARE(page->model()->rowCount(), 1000);
}

void TestHistoryPage::newestThousand()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    typeDate(page->rangeInput()->fromInput(), u"01.06.2026"_s);
    typeDate(page->rangeInput()->toInput(), u"30.06.2026"_s);
    QTRY_COMPARE(page->to(), u"2026-06-30"_s);
    QTRY_COMPARE(page->model()->rowCount(), 1000);
    // October and December lie beyond the bound, so the highest id before July is the last June
    // receipt inserted. Dates are stored as text with the year first, so comparing them as strings
    // puts them in order.
    const qint64 newest
        = f->db->select(u"SELECT MAX(id) AS id FROM stock_movements WHERE created_at < '2026-07-01'"_s)
              .first()
              .value(u"id")
              .toLongLong();
    QCOMPARE(page->model()->rows().first().id, newest);
    // June's receipts were inserted in one run, so their ids have no gaps: 1000 rows counting down
    // from newest end at newest - 999, and the five lowest ids are left out.
    QCOMPARE(page->model()->rows().last().id, newest - 999);
}

void TestHistoryPage::latestFilterWins()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    // Three changes before any answer: only the last one is applied.
    choose(page->kindSelect(), 1);
    choose(page->kindSelect(), 3);
    choose(page->kindSelect(), 2);
    f->storage->drain();
    // Three choices add one to the count, not three. The wait that follows gives a late answer the
    // time to arrive before the count is checked again.
    QTRY_COMPARE(loaded.size(), 2);
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 2);
    // The last choice, index 2, is sales, and the period holds a single one until addLongLabel
    // adds another.
    QCOMPARE(page->model()->rowCount(), 1);
    QCOMPARE(page->model()->rows().first().kind, u"sale"_s);
}

void TestHistoryPage::failedLoadKeepsRows()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QSignalSpy failed(page.get(), &HistoryPage::loadFailed);
    QTRY_COMPARE(loaded.size(), 1);
    // Kept as a value of its own, to be compared once the failed load is over.
    const QList<MovementRow> before = page->model()->rows();

    *f->failing = true;
    choose(page->kindSelect(), 1);
    // The failure has to arrive before the flag is cleared on the next line; cleared straight
    // after the choice, it might let the query succeed.
    QTRY_COMPARE(failed.size(), 1);
    *f->failing = false;
    QCOMPARE(page->model()->rows(), before);
    QVERIFY(!page->showsEmptyState());
    // The page was opened without a parent, so its window is the page itself and the toasts found
    // are this test's own.
    const QStringList errors = ScreenFixture::errorToasts(page->window());
    QCOMPARE(errors.size(), 1);
    // A sentence of ours first, the engine's words only after it.
    QVERIFY2(
        errors.first().startsWith(u"Не удалось загрузить историю движения: "_s), qPrintable(errors.first()));
    QVERIFY(errors.first().endsWith(u"disk I/O error"_s));
    // A failed load emits loadFailed and not loaded, so the count stays where the first load left
    // it.
    QCOMPARE(loaded.size(), 1);
}

void TestHistoryPage::exportWritesWhatIsShown()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QSignalSpy finished(page->workbookExport(), &WorkbookExport::finished);
    const QString path = f->path(u"история.xlsx"_s);
    // Stands in for the user's choice of file. It has to be set before the click, which is what
    // asks for the name.
    SaveFileDialog::setNextAnswerForTesting(path);
    page->exportButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    // The second argument of finished is the error text, empty when the file was written.
    QCOMPARE(finished.first().at(1).toString(), QString());
    // The suggested name carries the first and last day of the period on screen.
    QCOMPARE(SaveFileDialog::lastSuggestedName(), u"история_2026-11-15_2026-12-15.xlsx"_s);

    QString error;
    const QJsonObject book = readWorkbook(path, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    const QJsonArray sheet = book.value(u"История"_s).toArray();
    QCOMPARE(sheet.size(), 1 + page->model()->rowCount());
    QCOMPARE(sheet.at(0).toArray().at(0).toString(), u"Дата"_s);
    QCOMPARE(sheet.at(0).toArray().at(3).toString(), u"Изменение"_s);
    for (int r = 0; r < page->model()->rowCount(); ++r) {
        const QJsonArray line = sheet.at(r + 1).toArray();
        const MovementRow &row = page->model()->rows().at(r);
        QCOMPARE(line.at(0).toString(), row.created_at); // dates as text, as shown
        QCOMPARE(line.at(1).toString(), HistoryModel::cellText(row, HistoryModel::Kind));
        QCOMPARE(line.at(2).toString(), HistoryModel::cellText(row, HistoryModel::Product));
        QVERIFY(line.at(3).isDouble()); // a number cell
        // Compared exactly: the changes used here, such as -1.5 and 0.125, have an exact binary
        // form and survive the trip through the file.
        QCOMPARE(line.at(3).toDouble(), row.delta);
        // A movement without a note leaves a null cell, and an absent note counts as an empty
        // string, so both sides meet as the same text.
        QCOMPARE(line.at(4).isNull() ? QString() : line.at(4).toString(), row.note.value_or(QString()));
        QCOMPARE(line.at(5).isNull() ? QString() : line.at(5).toString(), row.user_name.value_or(QString()));
    }
    const QStringList toasts = [&] {
        QStringList all;
        for (Toast *t : ToastHost::forWindow(page->window())->toasts())
            all.append(t->text());
        return all;
    }();
    QVERIFY(toasts.contains(u"Сохранено в файл история.xlsx"_s));

    // A file that cannot be written: an error toast, in Russian.
    SaveFileDialog::setNextAnswerForTesting(f->path(u"нет-такой-папки/история.xlsx"_s));
    page->exportButton()->click();
    QTRY_COMPARE(finished.size(), 2);
    // The folder in this path does not exist, so the file cannot be created. The export still
    // reports that it finished, this time with an error text.
    QVERIFY(!finished.last().at(1).toString().isEmpty());
    const QStringList errors = ScreenFixture::errorToasts(page->window());
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.last().startsWith(u"Не удалось записать файл"_s), qPrintable(errors.last()));

    // Cancelling the dialog writes nothing.
    SaveFileDialog::setNextAnswerForTesting(QString());
    page->exportButton()->click();
    // An export started in spite of the cancelled dialog would get this long to report itself, and
    // would raise the count above 2.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 2);
    QVERIFY(!page->workbookExport()->isBusy());
}

// June holds 1 005 movements: the table keeps the newest 1 000 and says the file holds all of them,
// and the file does, newest first, streamed with its progress told.
void TestHistoryPage::exportWritesTheWholePeriod()
{
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QVERIFY(page->noteLabel()->isHidden()); // five movements: all of them are shown
    typeDate(page->rangeInput()->fromInput(), u"01.06.2026"_s);
    typeDate(page->rangeInput()->toInput(), u"30.06.2026"_s);
    QTRY_COMPARE(page->to(), u"2026-06-30"_s);
    // The total counts what the period holds, the model only what the table shows, so the two part
    // company above 1000.
    QTRY_COMPARE(page->periodTotal(), 1005);
    QCOMPARE(page->model()->rowCount(), 1000);
    // isVisibleTo asks whether the label would show along with the page, whatever the state of the
    // page's own window.
    QVERIFY(page->noteLabel()->isVisibleTo(page.get()));
    QCOMPARE(page->noteLabel()->text(),
        u"Показаны последние 1\u00A0000 из 1\u00A0005 движений за период. В файл Excel попадут все 1\u00A0005."_s);

    QSignalSpy finished(page->workbookExport(), &WorkbookExport::finished);
    QSignalSpy progressed(page->workbookExport(), &WorkbookExport::progressed);
    const QString path = f->path(u"июнь.xlsx"_s);
    SaveFileDialog::setNextAnswerForTesting(path);
    page->exportButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(1).toString(), QString());
    QVERIFY(!progressed.isEmpty());
    // The last report must have both numbers at 1005: all rows written, out of all there are.
    QCOMPARE(progressed.last().at(0).toLongLong(), 1005);
    QCOMPARE(progressed.last().at(1).toLongLong(), 1005);

    QString error;
    const QJsonObject book = readWorkbook(path, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    const QJsonArray sheet = book.value(u"История"_s).toArray();
    QCOMPARE(sheet.size(), 1 + 1005);
    QCOMPARE(sheet.at(1).toArray().at(0).toString(), page->model()->rows().first().created_at);
    // The lowest id is the oldest movement, which the file lists last. The conversion to local
    // time matches the form in which the page shows its dates.
    const QList<Row> oldest = f->db->select(u"SELECT datetime(created_at, 'localtime') AS at FROM "
                                            u"stock_movements WHERE created_at >= '2026-06-01' "
                                            "AND created_at < '2026-07-01' ORDER BY id LIMIT 1"_s);
    QCOMPARE(sheet.at(1005).toArray().at(0).toString(), oldest.first().value(u"at").toString());
    // The note is back once the file is written.
    QTRY_COMPARE(page->noteLabel()->text(),
        u"Показаны последние 1\u00A0000 из 1\u00A0005 движений за период. В файл Excel попадут все 1\u00A0005."_s);
    QVERIFY(page->exportButton()->isEnabled());
}

void TestHistoryPage::cashierSeesIt()
{
    // This page is never shown, so its first load cannot depend on being visible.
    HistoryPage page(f->context(u"cashier"_s));
    QSignalSpy loaded(&page, &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(page.model()->rowCount(), 5);
}

// A sale of a variant whose label is longer than any column can be: added by the tests that need
// it, after those that count the rows.
void TestHistoryPage::addLongLabel()
{
    // Several tests ask for this sale and each may be run alone, so the first call adds it and
    // later ones return here.
    if (ids.contains(u"long"_s))
        return;
    // Two variants are needed for the variant's name to appear in the label at all; the sale is of
    // the second.
    const QList<qint64> pad = f->addProduct(
        u"Блокнот А5 «Хрустальное небо» в линейку, девяносто шесть листов, обложка с тиснением"_s,
        { u"В линейку"_s, u"В клетку"_s });
    // The date lies inside the default period, so from here on a fresh page lists six movements,
    // two of them sales.
    ids[u"long"_s]
        = f->addMovement(pad[1], -1, u"sale"_s, u"2026-12-10 16:00"_s, {}, {}, ids.value(u"anna"_s));
}

void TestHistoryPage::columnsFitTheirTexts()
{
    addLongLabel();
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    DataTable *table = page->table();
    const QHeaderView *header = table->horizontalHeader();
    // Reads the section's size at each call, so after the filter changes it gives the new widths.
    auto width = [header](int column) { return header->sectionSize(column); };
    // Dates and changes take what their texts need, no more, and are never cut.
    QCOMPARE(width(HistoryModel::Date), table->contentWidth(HistoryModel::Date));
    QCOMPARE(width(HistoryModel::Change), table->contentWidth(HistoryModel::Change));
    for (int r = 0; r < page->model()->rowCount(); ++r) {
        QVERIFY(!table->isElided(page->model()->index(r, HistoryModel::Date)));
        QVERIFY(!table->isElided(page->model()->index(r, HistoryModel::Change)));
    }
    // The product is the widest column and the kind no wider than its longest text.
    for (int c = 0; c < HistoryModel::ColumnCount; ++c) {
        // Strictly narrower: a column merely as wide as the product's fails too.
        if (c != HistoryModel::Product)
            QCOMPARE_LT(width(c), width(HistoryModel::Product));
    }
    // The kind may be narrower than its longest text, since it is one of the columns that can give
    // way.
    QCOMPARE_LE(width(HistoryModel::Kind), table->contentWidth(HistoryModel::Kind));
    // The columns fill the table, no wider than it while the texts can give way.
    int total = 0;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        total += width(c);
    // An exact match rules out both an empty strip at the right and a part to scroll to.
    QCOMPARE(total, table->viewport()->width());

    // Sales only: "Продажа" needs a narrow column, and the product gets the room.
    choose(page->kindSelect(), 2);
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(width(HistoryModel::Kind), table->contentWidth(HistoryModel::Kind));
    // With sales alone the long write-off reason is gone from the column. The limit shows that the
    // width was worked out again for the filtered rows and not kept from before.
    QCOMPARE_LT(width(HistoryModel::Kind), 130);
}

void TestHistoryPage::cutNameInTooltip()
{
    addLongLabel();
    auto page = openPage();
    QSignalSpy loaded(page.get(), &HistoryPage::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    DataTable *table = page->table();
    // The sale is dated the 10th and another movement the 15th, yet it comes first: the list goes
    // by id, the order of entry, not by date.
    const int row = rowOf(page->model(), ids.value(u"long"_s));
    QCOMPARE(row, 0); // posted last, listed first
    const QString label
        = u"Блокнот А5 «Хрустальное небо» в линейку, девяносто шесть листов, обложка с тиснением · В клетку"_s;
    const QModelIndex cut = page->model()->index(row, HistoryModel::Product);
    QCOMPARE(cut.data().toString(), label);
    QVERIFY(table->isElided(cut));
    Tooltip *tip = table->cellTooltip();
    QVERIFY(tip);
    QVERIFY(!tip->isShown());

    // On hover, after the kit's tooltip delay, beside the cell; it goes with the pointer.
    QTest::mouseMove(table->viewport(), table->visualRect(cut).center());
    QTRY_VERIFY(tip->isShown());
    QCOMPARE(tip->text(), label);
    QCOMPARE(table->tooltipCell(), QModelIndex(cut));
    const QModelIndex whole = page->model()->index(row, HistoryModel::Date);
    QTest::mouseMove(table->viewport(), table->visualRect(whole).center());
    QTRY_VERIFY(!tip->isShown());
    // Waits out the tooltip's delay and a little more. Checked sooner, the next line would pass
    // merely because no tooltip had had time to open.
    QTest::qWait(Tooltip::delayMs + 100);
    QVERIFY(!tip->isShown()); // a cell that is not cut has none

    // On keyboard focus: the row reached by the arrow keys shows its cut text at once.
    table->setFocus(Qt::TabFocusReason);
    // Starts one row below, so that Up lands on the long label's row. The current column stays the
    // date, which is not cut, and the tooltip shows the product all the same: from the keyboard it
    // serves the row.
    table->setCurrentIndex(page->model()->index(row + 1, HistoryModel::Date));
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(table->currentIndex().row(), row);
    // Not polled, unlike the hover check: after a key press the tooltip must already be there.
    QVERIFY(tip->isShown());
    QCOMPARE(tip->text(), label);
    const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        if (folder.isEmpty())
            break;
        Theme::instance()->forceScheme(scheme);
        QTest::qWait(50);
        const QString suffix = scheme == ColorScheme::Light ? u"light"_s : u"dark"_s;
        QVERIFY(page->grab().save(u"%1/history-tooltip-%2.png"_s.arg(folder, suffix)));
    }
    Theme::instance()->forceScheme(ColorScheme::Light);
    // Taking the screenshots switches the scheme twice and back, which must not close the tooltip.
    QVERIFY(tip->isShown());
    QTest::keyClick(table, Qt::Key_Down);
    // The next row may have a cut text and a tooltip of its own; what must be gone is this label.
    QVERIFY(!tip->isShown() || tip->text() != label);
    page->kindSelect()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!tip->isShown());
}

void TestHistoryPage::headFitsTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1024x640") << QSize(1024, 640);
}

// The title, the period, the kind and the export button fit the page at the window's least size: the
// page never scrolls sideways and the last control ends inside the window.
void TestHistoryPage::headFitsTheWindow()
{
    QFETCH(QSize, window);
    QWidget host;
    host.resize(window);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    Router router;
    router.navigate(u"/history"_s);
    // The page is tested inside the whole shell, because what the shell draws around it takes part
    // of the window's width.
    auto *shell = new AppShell(f->storage.get(), &router, f->context().session, &host);
    layout->addWidget(shell);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    HistoryPage *page = nullptr;
    // The shell creates the page for the route, so it is looked for again until it exists.
    QTRY_VERIFY((page = host.findChild<HistoryPage *>()));
    QTest::qWait(50);
    // Of the shell's scroll areas just those around the page matter. A scroll bar's maximum of 0
    // means there is nothing to scroll.
    for (QScrollArea *area : shell->findChildren<QScrollArea *>()) {
        if (area->isAncestorOf(page))
            QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    }
    QWidget *last = page->findChild<QWidget *>(u"historyExport"_s);
    QVERIFY(last);
    // The button's right edge in the window's coordinates: one starting at 1180 and 90 wide ends
    // at 1270, inside a window of 1280.
    const int right = last->mapTo(&host, QPoint(last->width(), 0)).x();
    QVERIFY2(right <= host.width(), qPrintable(QString::number(right)));
    // The visible region is cut by the widget's ancestors, so it equals the full rectangle only
    // when no side is clipped.
    for (QWidget *w :
        { static_cast<QWidget *>(page->rangeInput()), page->findChild<QWidget *>(u"historyKind"_s) })
        QVERIFY(w->visibleRegion().boundingRect() == w->rect());
}

void TestHistoryPage::tableFitsTheWindow_data()
{
    headFitsTheWindow_data();
}

// The table fits its card at the window's sizes, the least one included: no sideways scrolling, the
// date and the change whole, and the long product name and user name cut with their whole text in
// the tooltip.
void TestHistoryPage::tableFitsTheWindow()
{
    QFETCH(QSize, window);
    addLongLabel();
    QWidget host;
    host.resize(window);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    Router router;
    router.navigate(u"/history"_s);
    auto *shell = new AppShell(f->storage.get(), &router, f->context().session, &host);
    layout->addWidget(shell);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    HistoryPage *page = nullptr;
    QTRY_VERIFY((page = host.findChild<HistoryPage *>()));
    // An existing page may still be waiting for its rows, and the widths and texts below need
    // them.
    QTRY_VERIFY(page->model()->rowCount() > 0);
    QTest::qWait(50);
    // The low-stock reminder of entering the layout would take the pointer.
    qDeleteAll(host.findChildren<LowStockAlert *>());
    DataTable *table = page->table();
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    int total = 0;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        total += table->columnWidth(c);
    // At most the viewport's width, where columnsFitTheirTexts, on its wider page, asks for an
    // exact fill.
    QCOMPARE_LE(total, table->viewport()->width());

    const int row = rowOf(page->model(), ids.value(u"long"_s));
    QVERIFY(!table->isElided(page->model()->index(row, HistoryModel::Date)));
    QVERIFY(!table->isElided(page->model()->index(row, HistoryModel::Change)));
    // The product is cut in its title: the variant, which tells the notebook's two rulings apart, stays.
    const QString shown = table->shownText(page->model()->index(row, HistoryModel::Product));
    // The ellipsis must stand before the separator, so the title gives up its end while the
    // variant's name stays whole.
    QVERIFY2(shown.endsWith(u"… · В клетку"_s), qPrintable(shown));
    for (const int column : { int(HistoryModel::Product), int(HistoryModel::User) }) {
        const QModelIndex cut = page->model()->index(row, column);
        QVERIFY2(table->isElided(cut), qPrintable(cut.data().toString()));
        QTest::mouseMove(table->viewport(), table->visualRect(cut).center());
        QTRY_VERIFY(table->cellTooltip()->isShown());
        QCOMPARE(table->cellTooltip()->text(), cut.data().toString());
        // Rests the pointer on the date, which is not cut, so the tooltip closes and the next
        // column's check sees a newly opened one.
        QTest::mouseMove(table->viewport(), table->visualRect(page->model()->index(row, 0)).center());
        QTRY_VERIFY(!table->cellTooltip()->isShown());
    }
}

void TestHistoryPage::screenshots()
{
    addLongLabel();
    // The function tells whether the window is ready for its picture: the page has to exist and
    // have rows.
    QVERIFY(f->shoot(u"/history"_s, u"history"_s, [](QWidget *window) {
        auto *page = window->findChild<HistoryPage *>();
        return page && page->model()->rowCount() > 0;
    }));
    // A period with more movements than the table holds: the note under it.
    QVERIFY(f->shoot(u"/history"_s, u"history-part-shown"_s, [](QWidget *window) {
        auto *page = window->findChild<HistoryPage *>();
        if (!page)
            return false;
        // Types the period only while the page does not have it yet, so calling the function again
        // does not restart the typing.
        if (page->to() != u"2026-06-30"_s) {
            typeDate(page->rangeInput()->fromInput(), u"01.06.2026"_s);
            typeDate(page->rangeInput()->toInput(), u"30.06.2026"_s);
        }
        // The note shows when the period holds more than the table does, so its appearance means
        // that June has been loaded.
        return page->noteLabel()->isVisible();
    }));
    QVERIFY(f->shoot(
        u"/history"_s, u"history-1024"_s,
        [](QWidget *window) {
            auto *page = window->findChild<HistoryPage *>();
            return page && page->model()->rowCount() > 0;
        },
        640, 1024));
}

QTEST_MAIN(TestHistoryPage)
#include "tst_history_page.moc"
