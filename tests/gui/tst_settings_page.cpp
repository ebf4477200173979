// The settings screen on a real database file: the three lists with their forms, the shop's details,
// export and import through the file-dialog seam, and pictures of every tab in both schemes.
#include "support/screen_reading.h"
#include "support/storage_wait.h"

#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/xlsx_reader.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/receipt_print_queries.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/display/tabs.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/scanning/scan_listener.h"
#include "gui/settings/categories_panel.h"
#include "gui/settings/custom_fields_panel.h"
#include "gui/settings/database_panel.h"
#include "gui/settings/exchange_panel.h"
#include "gui/settings/file_chooser.h"
#include "gui/settings/import_dialog.h"
#include "gui/settings/settings_page.h"
#include "gui/settings/shop_panel.h"
#include "gui/settings/suppliers_panel.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/router.h"
#include "gui/tour/tour_overlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Qt 6.4's keyClicks asserts on Cyrillic: one press and release per character instead.
void typeText(QWidget *widget, const QString &text)
{
    // The event's text carries the character, and a line edit inserts that text, so the unknown
    // key code does no harm.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The scanner's burst of the shared test support; its typeText would clash with this file's own.
void scanAtWindow(QWidget *window, const QString &code);

// Each test, and each row of a test with data, gets a database file, a router, a signed-in owner
// and a window with a fresh settings page from init(). The tests then act as a user does, by
// typing and clicking, and check both the screen and the database. Storage work runs on a thread
// of its own: onStorage() waits for its own job, while what the page starts itself is awaited with
// QTRY macros or signal spies.
class TestSettingsPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The page receives bare pointers to the storage and the router, so these two must outlive the
    // window. Members are destroyed in reverse order, which agrees with that.
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QWidget> m_window;
    // The window owns the page; this pointer turns null by itself when the page is destroyed with
    // it.
    QPointer<SettingsPage> m_page;
    // The user part is filled by init() and the shop part by makePage(), before a page is given
    // the session.
    Session m_session;
    // Numbers the database files, so that tests sharing one temporary folder start empty:
    // db1/qelbo.db, then db2/qelbo.db and so on.
    int m_db = 0;

    // Runs work on the storage thread and waits for its value.
    template <typename Fn> auto onStorage(Fn fn) { return storageWait::value(*m_storage, std::move(fn)); }

    // Replaces the window and its page but keeps the storage, as if the screen were opened again
    // on the same data. Pointers to panels, boxes or dialogs taken earlier are dead after this
    // call.
    void makePage(const QString &businessType = u"bookshop"_s)
    {
        m_page = nullptr;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 760);
        m_window->setObjectName(u"window"_s);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(28, 20, 28, 24);
        // Has to be set before the page is built from the session below. The business type is the
        // part that tests vary.
        m_session.shop
            = QJsonObject { { u"name"_s, u"Лавка у моста"_s }, { u"businessType"_s, businessType } };
        m_page = new SettingsPage(PageContext { m_storage.get(), m_router.get(), m_session }, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        // Clicks and pictures need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Null when the current tab shows a panel of another type, so a non-null result also proves
    // which tab is open.
    template <typename Panel> Panel *panel() const { return qobject_cast<Panel *>(m_page->currentPanel()); }

    static QStringList askedText(const QWidget *question)
    {
        // Collects the labels at any depth of the dialog. Callers look for one whole label text,
        // not for a part of it.
        QStringList lines;
        for (const QLabel *label : question->findChildren<QLabel *>())
            lines << label->text();
        return lines;
    }
    QStringList toastTexts() const { return screenReading::toastTexts(m_window.get()); }

    // The texts of one column from top to bottom, so comparing with a list checks the order of the
    // rows as well.
    static QStringList column(DataTable *table, int c)
    {
        return screenReading::columnTexts(table->model(), c);
    }

    void shoot(const QString &name) { screenReading::shoot(m_window.get(), "QELBO_SETTINGS_SHOTS", name); }

    // The folder is shared by the tests, so an existing file of the same name is overwritten. The
    // file is closed on return, which puts its bytes on disk before an import opens it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QString path = m_dir.filePath(name);
        QFile file(path);
        // The QVERIFY macros return without a value and so cannot be used here; a failure ends the
        // whole run instead.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    // Opens the import dialog on a given file without a real file dialog. The dialog has to exist
    // as soon as the click returns. Reading goes on after that: callers attach a spy to
    // previewShown at once and wait for it before they look at the preview.
    ImportDialog *openImport(const QString &path)
    {
        // The answer must be in place before the click, since the click is what asks for a file.
        FileChooser::setNextAnswer(path);
        QTest::mouseClick(panel<ExchangePanel>()->importButton(), Qt::LeftButton);
        ImportDialog *dialog = m_window->findChild<ImportDialog *>();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        // A test that fails halfway leaves the scheme it had forced, so the light one is set again
        // here.
        Theme::instance()->forceScheme(ColorScheme::Light);
        const QString file = m_dir.filePath(u"db%1/qelbo.db"_s.arg(++m_db));
        // The numbered folder does not exist yet, and opening a database file does not create
        // folders.
        QDir().mkpath(QFileInfo(file).path());
        // The path is captured by value, because the function that opens the database may run on
        // another thread and after this local is gone.
        m_storage = std::make_unique<Storage>([file] { return HostDatabase::open(file); });
        m_router = std::make_unique<Router>();
        // The session needs the id of a user that exists in the table, so the row is inserted
        // first and its id taken over.
        m_session.user.id = onStorage([](Database &db) {
            return db
                .execute(u"INSERT INTO users (email, display_name, role) VALUES "
                         "('anna@lavka.ru', 'Анна', 'owner')"_s)
                .lastInsertId;
        });
        m_session.user.email = u"anna@lavka.ru"_s;
        m_session.user.role = u"owner"_s;
        makePage();
    }

    // The page goes before the storage it points to. The router can stay: the next init() replaces
    // it when no page is left.
    void cleanup()
    {
        m_window.reset();
        m_storage.reset();
    }

    void opensOnCategoriesEveryTime()
    {
        QCOMPARE(m_page->tabs()->value(), u"categories"_s);
        QVERIFY(panel<CategoriesPanel>());
        m_page->choose(u"shop"_s);
        QVERIFY(panel<ShopPanel>());
        // A new page on the same session: the choice of "shop" above must not carry over to it.
        makePage();
        QCOMPARE(m_page->tabs()->value(), u"categories"_s);
    }

    void categories()
    {
        auto *p = panel<CategoriesPanel>();
        QSignalSpy loaded(p, &CategoriesPanel::loaded);
        // Stored directly, past the panel. The list shows it later beside the typed one, which
        // proves that the rows come from the database.
        onStorage([](Database &db) { return createCategory(db, u"Проза"_s); });

        typeText(p->nameInput()->lineEdit(), u"   "_s);
        QTest::keyClick(p->nameInput()->lineEdit(), Qt::Key_Return);
        QCOMPARE(p->nameInput()->text(), u"   "_s); // ignored, kept

        p->nameInput()->setText(QString());
        // The blanks around the name are dropped: the list below has to show it bare.
        typeText(p->nameInput()->lineEdit(), u"  Фэнтези  "_s);
        QTest::keyClick(p->nameInput()->lineEdit(), Qt::Key_Return);
        // Adding passes through the storage thread, so the list changes some time after the key
        // press.
        QTRY_COMPARE(column(p->table(), 0), (QStringList { u"Проза"_s, u"Фэнтези"_s }));
        QCOMPARE(p->nameInput()->text(), QString());

        // The same name again: refused in plain words, the text stays, the list too.
        typeText(p->nameInput()->lineEdit(), u"Фэнтези"_s);
        QTest::mouseClick(p->addButton(), Qt::LeftButton);
        QTRY_VERIFY(toastTexts().contains(u"Такая категория уже есть"_s));
        QCOMPARE(p->nameInput()->text(), u"Фэнтези"_s);
        QCOMPARE(p->rows().size(), 2);

        // Deleting asks nothing; the product keeps existing without the category.
        const qint64 fantasy = p->rows().at(1).id;
        // Puts a product into the category, so that the deletion below meets one that is in use.
        onStorage([fantasy](Database &db) {
            ProductRecord product;
            product.title = u"Хоббит"_s;
            product.category_id = fantasy;
            product.variants = { VariantRecord {} };
            return saveProduct(db, product);
        });
        QTest::mouseClick(p->findChild<Button *>(u"deleteCategory-%1"_s.arg(fantasy)), Qt::LeftButton);
        QTRY_COMPARE(column(p->table(), 0), (QStringList { u"Проза"_s }));
        const QList<StockRow> stock = onStorage([](Database &db) { return listStock(db); });
        QCOMPARE(stock.size(), 1);
        // The product is still in stock, with no category instead of an id that leads nowhere.
        QCOMPARE(stock.first().category, std::nullopt);
    }

    void suppliers()
    {
        m_page->choose(u"suppliers"_s);
        auto *p = panel<SuppliersPanel>();
        QVERIFY(p);
        typeText(p->nameInput()->lineEdit(), u"Эксмо"_s);
        // A phone of blanks has to end up as an empty cell, not as three spaces.
        typeText(p->phoneInput()->lineEdit(), u"   "_s);
        // A double click adds one supplier.
        QTest::mouseClick(p->addButton(), Qt::LeftButton);
        QTest::mouseClick(p->addButton(), Qt::LeftButton);
        QTRY_COMPARE(p->rows().size(), 1);
        QCOMPARE(column(p->table(), 0), (QStringList { u"Эксмо"_s }));
        QCOMPARE(column(p->table(), 1), (QStringList { QString() }));
        QCOMPARE(column(p->table(), 2), (QStringList { QString() }));
        QCOMPARE(p->nameInput()->text(), QString());
        QCOMPARE(p->phoneInput()->text(), QString());
        // Gives a second insert time to arrive; without the pause the count below could be read
        // too early and miss it.
        QTest::qWait(100);
        QCOMPARE(onStorage([](Database &db) { return listSuppliers(db); }).size(), 1);

        typeText(p->nameInput()->lineEdit(), u"АСТ"_s);
        typeText(p->phoneInput()->lineEdit(), u"+7 495 000-00-00"_s);
        typeText(p->noteInput()->lineEdit(), u"по вторникам"_s);
        QTest::keyClick(p->noteInput()->lineEdit(), Qt::Key_Return);
        // Added second but listed first, so the order is that of the names. The notes in the next
        // check follow the same order, which shows that rows move as a whole.
        QTRY_COMPARE(column(p->table(), 0), (QStringList { u"АСТ"_s, u"Эксмо"_s }));
        QCOMPARE(column(p->table(), 2), (QStringList { u"по вторникам"_s, QString() }));
    }

    // Each heading of the list starts where its box of the form does, at any width of the window.
    void supplierHeadingsStandOverTheirBoxes_data()
    {
        // The widths are those of the test's bare window, which holds the page with its margins
        // and no shell around it.
        QTest::addColumn<int>("width");
        QTest::newRow("1280 wide window") << 1100;
        QTest::newRow("narrowest window") << 800;
        QTest::newRow("wide") << 1600;
    }

    void supplierHeadingsStandOverTheirBoxes()
    {
        QFETCH(int, width);
        m_window->resize(width, 760);
        m_page->choose(u"suppliers"_s);
        auto *p = panel<SuppliersPanel>();
        QVERIFY(p);
        QHeaderView *header = p->table()->horizontalHeader();
        // Turns a position inside any widget into the panel's coordinates. The header and the
        // boxes have different parents, so their own x values could not be compared.
        const auto left = [p](QWidget *w, int x = 0) { return w->mapTo(p, QPoint(x, 0)).x(); };
        const QList<TextInput *> boxes { p->nameInput(), p->phoneInput(), p->noteInput() };
        for (int c = 0; c < boxes.size(); ++c) {
            // The layout settles after the resize and the change of tab, hence the retry for each
            // column.
            QTRY_COMPARE(left(header->viewport(), header->sectionViewportPosition(c)), left(boxes.at(c)));
        }
        // The last heading takes the rest, under the note box and the button.
        QCOMPARE(header->sectionViewportPosition(2) + header->sectionSize(2), header->viewport()->width());
    }

    void customFields()
    {
        m_page->choose(u"fields"_s);
        auto *p = panel<CustomFieldsPanel>();
        QVERIFY(p);
        QCOMPARE(p->typeInput()->value(), u"text"_s);
        QCOMPARE(p->typeInput()->options().size(), 4);
        // Chosen before the name is typed; Enter in the name box then adds a field of this type.
        p->typeInput()->setValue(u"number"_s);
        typeText(p->nameInput()->lineEdit(), u"Год издания"_s);
        QTest::keyClick(p->nameInput()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(p->rows().size(), 1);
        QCOMPARE(p->typeInput()->value(), u"number"_s); // the type stays
        typeText(p->nameInput()->lineEdit(), u"Автограф"_s);
        p->typeInput()->setValue(u"bool"_s);
        QTest::mouseClick(p->addButton(), Qt::LeftButton);
        // Unlike the categories, fields keep the order in which they were added: alphabetically
        // the second one would come first.
        QTRY_COMPARE(column(p->table(), 0), (QStringList { u"Год издания"_s, u"Автограф"_s }));
        QCOMPARE(column(p->table(), 1), (QStringList { u"Число"_s, u"Да/Нет"_s }));

        typeText(p->nameInput()->lineEdit(), u"Автограф"_s);
        QTest::mouseClick(p->addButton(), Qt::LeftButton);
        QTRY_VERIFY(toastTexts().contains(u"Такое поле уже есть"_s));
        QCOMPARE(p->nameInput()->text(), u"Автограф"_s);

        // The id is taken before the deletion, since both the stored value and the name of the
        // delete button are built on it.
        const qint64 year = p->rows().at(0).id;
        onStorage([year](Database &db) {
            ProductRecord product;
            product.title = u"Книга"_s;
            product.variants = { VariantRecord {} };
            // A custom value is kept under the id of its field, so deleting the field has to deal
            // with this row too.
            product.custom.insert(year, u"1999"_s);
            return saveProduct(db, product);
        });
        QTest::mouseClick(p->findChild<Button *>(u"deleteField-%1"_s.arg(year)), Qt::LeftButton);
        QTRY_COMPARE(column(p->table(), 0), (QStringList { u"Автограф"_s }));
        // Counts the whole table: the value stored above must be gone with its field, not left
        // without an owner.
        QCOMPARE(onStorage([](Database &db) {
            return db.select(u"SELECT COUNT(*) AS n FROM custom_field_values"_s)
                .first()
                .value(u"n")
                .toLongLong();
        }),
            0);
    }

    void shop_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known") << u"bookshop"_s << u"Книжный магазин"_s;
        // A business type with no known name is shown as its code instead of an empty line.
        QTest::newRow("unknown") << u"florist"_s << u"florist"_s;
    }
    void shop()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        // The page from init() was built for a bookshop; the type is read from the session, so
        // another one needs a new page.
        makePage(code);
        m_page->choose(u"shop"_s);
        auto *p = panel<ShopPanel>();
        QCOMPARE(p->findChild<QLabel *>(u"shopValue0"_s)->text(), u"Лавка у моста"_s);
        QCOMPARE(p->findChild<QLabel *>(u"shopValue1"_s)->text(), shown);
        QCOMPARE(p->findChild<QLabel *>(u"shopValue2"_s)->text(), u"anna@lavka.ru"_s);
        // The page passes the panel's button on as a signal of its own, and that signal is what
        // the shell can act upon.
        QSignalSpy replay(m_page.data(), &SettingsPage::tourReplayRequested);
        QTest::mouseClick(p->replayButton(), Qt::LeftButton);
        QCOMPARE(replay.count(), 1);
    }

    // The receipt's details: an ИНН that is not 10 or 12 digits is said beside the field and nothing is
    // stored; a scanner's burst into either box is no text there and its Enter saves nothing; the
    // button saves all three, and they are read back when the tab opens again.
    void shopReceiptDetails()
    {
        makePage();
        // The listener belongs to the window just made. One set on the window from init() would
        // have gone with it.
        new ScanListener(m_window.get());
        // A box can only hold the keyboard focus in an active window, and the scanner part below
        // depends on that focus.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_page->choose(u"shop"_s);
        auto *p = panel<ShopPanel>();
        QSignalSpy loaded(p, &ShopPanel::detailsLoaded);
        // The stored details arrive after the panel is shown. Typing before that could be
        // overwritten by them.
        QTRY_COMPARE(loaded.count(), 1);
        QSignalSpy saved(p, &ShopPanel::detailsSaved);

        p->addressInput()->setText(u"Невский пр., 46"_s);
        p->innInput()->setText(u"12345"_s);
        QTest::mouseClick(p->saveButton(), Qt::LeftButton);
        QCOMPARE(p->innField()->error(), texts::slip::innInvalid());
        // Lets anything the click may have queued finish, so that the empty details below mean
        // "not written" and not "not written yet".
        m_storage->drain();
        QCOMPARE(onStorage([](Database &db) { return shopDetails(db); }), ShopDetails {});

        // The first box holds an address and the second the refused number 12345. Both texts have
        // to survive the burst unchanged, digit for digit.
        for (TextInput *box : { p->addressInput(), p->innInput() }) {
            const QString before = box->text();
            box->lineEdit()->setFocus();
            QTRY_VERIFY(box->lineEdit()->hasFocus());
            scanAtWindow(m_window.get(), u"4601234567890"_s);
            QCOMPARE(box->text(), before);
        }
        m_storage->drain();
        // Covers the refused click as well as the two bursts: neither may have saved.
        QCOMPARE(saved.count(), 0);

        // Twelve digits, one of the two lengths allowed; the complaint about 12345 has to vanish
        // with this save.
        p->innInput()->setText(u"780123456789"_s);
        p->printAfterSaleBox()->setChecked(true);
        QTest::mouseClick(p->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(p->innField()->error(), QString());
        QCOMPARE(onStorage([](Database &db) { return shopDetails(db); }),
            (ShopDetails { u"Невский пр., 46"_s, u"780123456789"_s, true }));
        shoot(u"settings-shop-receipt"_s);

        m_page->choose(u"categories"_s);
        m_page->choose(u"shop"_s);
        // Coming back to the tab loads the details again, so the panel is fetched anew rather than
        // through the pointer from before.
        p = panel<ShopPanel>();
        // Attached right after the tab is chosen, before the event loop can deliver the loaded
        // details.
        QSignalSpy again(p, &ShopPanel::detailsLoaded);
        QTRY_COMPARE(again.count(), 1);
        QCOMPARE(p->addressInput()->text(), u"Невский пр., 46"_s);
        QCOMPARE(p->innInput()->text(), u"780123456789"_s);
        QVERIFY(p->printAfterSaleBox()->isChecked());
    }

    // The tab "База данных" is the page's last: the owner's panel can save, a profile of its own
    // keeps the test away from the user's settings.ini.
    void databaseTab()
    {
        QTemporaryDir config;
        // Set before the tab is opened, so that the panel finds the temporary folder from the
        // start.
        setAppConfigDirForTesting(config.path());
        m_page->choose(u"database"_s);
        auto *p = panel<DatabasePanel>();
        QVERIFY(p);
        QCOMPARE(m_page->tabs()->value(), u"database"_s);
        QVERIFY(p->saveButton()->isEnabled());
        QCOMPARE(p->engineControl()->value(), u"file"_s);
        shoot(u"settings-database-tab"_s);
        // Leaves the tab while the temporary folder is still the configured one.
        m_page->choose(u"categories"_s);
        // The override holds for the whole process and would reach the tests that follow.
        setAppConfigDirForTesting(QString());
    }

    void tourReplayFromTheShell()
    {
        // The shell below builds a settings page of its own, so the bare window from init() is not
        // needed.
        m_window.reset();
        onStorage([](Database &db) {
            // Marks the tour as done already, so that the overlay found later comes from the
            // replay button and not from a first start.
            setSetting(db, u"tour_done"_s, u"1"_s);
            return 0;
        });
        auto window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The route is set before the shell exists, so the shell opens on the settings at once.
        m_router->navigate(u"/settings"_s);
        auto *shell = new AppShell(m_storage.get(), m_router.get(), m_session, window.get());
        layout->addWidget(shell);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *page = qobject_cast<SettingsPage *>(shell->page());
        QVERIFY(page);
        page->choose(u"shop"_s);
        QTest::mouseClick(qobject_cast<ShopPanel *>(page->currentPanel())->replayButton(), Qt::LeftButton);
        // The route changes within the click, but the overlay appears only in a later turn of the
        // event loop. The two checks below rely on that difference: absent now, present after a
        // wait.
        QCOMPARE(m_router->route(), u"/stock"_s);
        QVERIFY(!window->findChild<TourOverlay *>());
        QTRY_VERIFY(window->findChild<TourOverlay *>());
        QCOMPARE(window->findChild<TourOverlay *>()->stepCount(), 10);
        // Ended before the window goes: ending it puts the focus back on the page, which must still
        // be whole.
        window->findChild<TourOverlay *>()->finish();
        // The shell is deleted by hand before the window, while the storage, the router and the
        // window it was given still exist.
        delete shell;
        window.reset();
    }

    void exportBothFormats()
    {
        onStorage([](Database &db) {
            ProductRecord product;
            product.title = u"Книга"_s;
            // The last number is the price in hundredths: 35050 is 350.50 and leaves in the CSV as
            // "350.5", without the closing zero.
            product.variants = { VariantRecord { 0, {}, {}, u"4600000000001"_s, 100, 35050 } };
            return saveProduct(db, product);
        });
        m_page->choose(u"io"_s);
        auto *p = panel<ExchangePanel>();
        QSignalSpy finished(p, &ExchangePanel::exportFinished);

        const QString csv = m_dir.filePath(u"out/products.csv"_s);
        // The export is not expected to create folders, so the target's folder is made here; the
        // other target below shares it.
        QDir().mkpath(QFileInfo(csv).path());
        // Takes the place of the user's choice in the save dialog and has to be set again before
        // each export.
        SaveFileDialog::setNextAnswerForTesting(csv);
        QTest::mouseClick(p->exportCsvButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(SaveFileDialog::lastSuggestedName(), u"products.csv"_s);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read back with the program's own reader. Row 0 is the first product, since
        // the headings are kept apart from the rows.
        QCOMPARE(readCsv(file.readAll()).rows.at(0).at(8), u"350.5"_s);
        QVERIFY(toastTexts().contains(u"Файл сохранён: "_s + csv));

        const QString xlsx = m_dir.filePath(u"out/products.xlsx"_s);
        SaveFileDialog::setNextAnswerForTesting(xlsx);
        QTest::mouseClick(p->exportXlsxButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(SaveFileDialog::lastSuggestedName(), u"products.xlsx"_s);
        QFile book(xlsx);
        QVERIFY(book.open(QIODevice::ReadOnly));
        // The thirteen digits have to come back as they were, not as a rounded number or in
        // exponent form.
        QCOMPARE(readXlsx(book.readAll()).rows.at(0).at(5), u"4600000000001"_s);

        // Nowhere to write: the toast says why.
        SaveFileDialog::setNextAnswerForTesting(u"/nonexistent-folder/products.csv"_s);
        QTest::mouseClick(p->exportCsvButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 3);
        // The signal comes after a failure too, with an empty path in place of the file's name.
        QVERIFY(finished.last().at(0).toString().isEmpty());
        bool said = false;
        // Only the beginning is compared, up to the path; the reason after the colon is left open.
        for (const QString &t : toastTexts())
            said = said || t.startsWith(u"Не удалось записать файл /nonexistent-folder/products.csv: "_s);
        QVERIFY2(said, qPrintable(toastTexts().join(u" | "_s)));

        // A cancelled dialog does nothing.
        SaveFileDialog::setNextAnswerForTesting(QString());
        QTest::mouseClick(p->exportCsvButton(), Qt::LeftButton);
        // There is no signal to wait for when nothing happens, so a short pause gives a wrong one
        // the chance to show up.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 3);
    }

    void importWithPreview()
    {
        // Barcode 111 is in the database before the file is read, which makes the second record
        // below a duplicate.
        onStorage([](Database &db) {
            ProductRecord product;
            product.title = u"Уже есть"_s;
            product.variants = { VariantRecord { 0, {}, {}, u"111"_s, 0, 0 } };
            return saveProduct(db, product);
        });
        m_page->choose(u"io"_s);
        // Five records, one for each outcome: the first and the last are new, the second carries
        // the stored barcode 111, the third has no title and the fourth repeats 222 from the
        // first. That gives 2 to create and 1 for each of the three complaints. An empty barcode,
        // as in the last one, is no duplicate. The byte order mark in front must not become part
        // of the first heading.
        const QString path = writeFile(u"товары.csv"_s,
            u"\uFEFFНазвание;Автор;Штрихкод;Цена продажи;Остаток\r\n"
            "Мастер и Маргарита;М. Булгаков;222;890;3\r\n"
            "Уже есть;;111;1;1\r\n"
            ";без названия;333;1;1\r\n"
            "Повтор;;222;1;1\r\n"
            "Нос;Н. Гоголь;;300,00;0\r\n"_s.toUtf8());
        ImportDialog *dialog = openImport(path);
        QVERIFY(dialog);
        QSignalSpy shown(dialog, &ImportDialog::previewShown);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(dialog->preview().rows, 5);
        QCOMPARE(dialog->preview().toCreate, 2);
        QCOMPARE(dialog->preview().noTitle, 1);
        QCOMPARE(dialog->preview().barcodeStored, 1);
        QCOMPARE(dialog->preview().barcodeRepeated, 1);
        // The table lists the skipped records too, not just the two that will be created.
        QCOMPARE(dialog->previewTable()->model()->rowCount(), 5);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            shoot(scheme == ColorScheme::Light ? u"settings-import-preview-light"_s
                                               : u"settings-import-preview-dark"_s);
        }
        Theme::instance()->forceScheme(ColorScheme::Light);

        QSignalSpy finished(dialog, &ImportDialog::finished);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        // The signal carries the number of products created.
        QCOMPARE(finished.first().at(0).value<qsizetype>(), 2);
        QTRY_VERIFY(toastTexts().contains(u"Импортировано товаров: 2"_s));
        // One product from before and two from the file; the three skipped records left nothing
        // behind.
        QCOMPARE(onStorage([](Database &db) { return listStock(db); }).size(), 3);

        // Cancelling the preview writes nothing.
        dialog = openImport(path);
        QSignalSpy shownAgain(dialog, &ImportDialog::previewShown);
        QTRY_COMPARE(shownAgain.count(), 1);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // The closed dialog is destroyed a little later, so its disappearance is awaited.
        QTRY_VERIFY(!m_window->findChild<ImportDialog *>());
        QCOMPARE(onStorage([](Database &db) { return listStock(db); }).size(), 3);
    }

    // Records a field could not hold are listed in the preview by number, and not imported.
    void importListsRefusedRecords()
    {
        m_page->choose(u"io"_s);
        // Both limits are tried from both sides or just beyond: a stock of 1000000 is one too
        // many, while 999999 in the fourth record still passes. The third record's author gets
        // 32768 characters, one more than the 32767 allowed. So records 1 and 4 remain, and 2 are
        // created.
        QByteArray text = u"Название;Автор;Остаток\r\nПервый;;1\r\nВторой;;1000000\r\nТретий;"_s.toUtf8();
        text += QString(32768, u'я').toUtf8() + "\r\n";
        text += u"Четвёртый;;999999"_s.toUtf8();
        ImportDialog *dialog = openImport(writeFile(u"refused.csv"_s, text));
        QSignalSpy shown(dialog, &ImportDialog::previewShown);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(dialog->preview().toCreate, 2);
        // Gathers the dialog's lines as heading and value, so a line is looked up by its words
        // wherever it stands. A missing line gives an empty value and fails the comparison.
        QMap<QString, QString> facts;
        for (KeyValueRow *row : dialog->findChildren<KeyValueRow *>())
            facts.insert(row->labelWidget()->text(), row->valueWidget()->text());
        // Records are counted from 1 without the line of headings: record 2 is the third line of
        // the file.
        QCOMPARE(facts.value(u"Не будет загружено: количество больше 999 999"_s), u"1 (записи 2)"_s);
        QCOMPARE(facts.value(u"Не будет загружено: текст длиннее 32 767 символов"_s), u"1 (записи 3)"_s);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            shoot(scheme == ColorScheme::Light ? u"settings-import-refused-light"_s
                                               : u"settings-import-refused-dark"_s);
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
        QSignalSpy finished(dialog, &ImportDialog::finished);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).value<qsizetype>(), 2);
    }

    // A record whose price or stock is no number is imported with 0 there; the preview says which.
    void importListsNotNumbers()
    {
        m_page->choose(u"io"_s);
        // The second record has a word for its price and the third a word for its stock. The
        // fourth leaves both cells empty, which is no mistake: each of the two lines below names
        // one record, and the fourth is in neither.
        const QByteArray text = u"Название;Цена продажи;Остаток\r\nПервый;100;1\r\nВторой;дорого;1\r\n"
                                "Третий;100;много\r\nЧетвёртый;;\r\n"_s.toUtf8();
        ImportDialog *dialog = openImport(writeFile(u"not-numbers.csv"_s, text));
        QSignalSpy shown(dialog, &ImportDialog::previewShown);
        QTRY_COMPARE(shown.count(), 1);
        // An unreadable number does not refuse a record, so the four of them count.
        QCOMPARE(dialog->preview().toCreate, 4);
        QMap<QString, QString> facts;
        for (KeyValueRow *row : dialog->findChildren<KeyValueRow *>())
            facts.insert(row->labelWidget()->text(), row->valueWidget()->text());
        QCOMPARE(facts.value(u"Цена не число — будет 0 ₽"_s), u"1 (записи 2)"_s);
        QCOMPARE(facts.value(u"Остаток не число — будет 0"_s), u"1 (записи 3)"_s);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            shoot(scheme == ColorScheme::Light ? u"settings-import-not-numbers-light"_s
                                               : u"settings-import-not-numbers-dark"_s);
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<ImportDialog *>());
    }

    // A text stored before texts had a limit is cut in the workbook, and the toast says so.
    void xlsxExportSaysWhatWasCut()
    {
        onStorage([](Database &db) {
            ProductRecord product;
            product.title = u"Книга"_s;
            product.variants = { VariantRecord { 0, {}, {}, {}, 0, 0 } };
            const qint64 id = saveProduct(db, product);
            // The long title is written by SQL after the product was saved with a short one,
            // because such a text has to get past the limit on saving. Its 40000 characters exceed
            // the 32767 that a cell can hold.
            db.execute(u"UPDATE products SET title = ? WHERE id = ?"_s, { QString(40000, u'ж'), id });
            return id;
        });
        m_page->choose(u"io"_s);
        auto *p = panel<ExchangePanel>();
        QSignalSpy finished(p, &ExchangePanel::exportFinished);
        const QString xlsx = m_dir.filePath(u"cut/products.xlsx"_s);
        QDir().mkpath(QFileInfo(xlsx).path());
        SaveFileDialog::setNextAnswerForTesting(xlsx);
        QTest::mouseClick(p->exportXlsxButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        // The number at the end counts the texts that were cut, here the one title, and not the
        // characters lost.
        QVERIFY2(
            toastTexts().contains(u"Файл сохранён: "_s + xlsx
                + u". Тексты длиннее 32 767 символов (в Excel больше не помещается) сокращены до 32 767: 1."_s),
            qPrintable(toastTexts().join(u" | "_s)));
    }

    void importWithoutTitleColumnCreatesNothing()
    {
        m_page->choose(u"io"_s);
        // The headings are in English and none is known as the title, so the record has nothing to
        // be named by. The import can still be pressed and reports 0 products.
        ImportDialog *dialog = openImport(writeFile(u"foreign.csv"_s, "Title;Price\nBook;1\n"_ba));
        QSignalSpy shown(dialog, &ImportDialog::previewShown);
        QTRY_COMPARE(shown.count(), 1);
        QVERIFY(!dialog->preview().hasTitleColumn);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QTRY_VERIFY(toastTexts().contains(u"Импортировано товаров: 0"_s));
    }

    void unreadableFileSaysWhy()
    {
        m_page->choose(u"io"_s);
        // Starts with the signature of a zip file, so the contents fail later than at a first
        // glance at the bytes. The length is 4 bytes of signature and 7 of "garbage"; the escape
        // \x04 ends before the "g", which is no hexadecimal digit.
        QByteArray bytes("PK\x03\x04garbage", 11);
        // The returned dialog is not kept: it closes by itself when the file cannot be read.
        openImport(writeFile(u"broken.xlsx"_s, bytes));
        QTRY_VERIFY(!m_window->findChild<ImportDialog *>());
        // In words that say what to do; libzip's "Not a zip archive" stays in the log.
        QVERIFY2(toastTexts().contains(texts::errors::xlsxNotZip()), qPrintable(toastTexts().join(u" | "_s)));
    }

    void cancelDuringImportLeavesNothing()
    {
        m_page->choose(u"io"_s);
        // Many records, each with a barcode of its own so that none is skipped as a duplicate; the
        // import has to last long enough to be stopped halfway.
        QByteArray text = "Название;Штрихкод;Остаток\n";
        for (int i = 0; i < 60000; ++i)
            text += QByteArray("Товар ") + QByteArray::number(i) + ';' + QByteArray::number(i) + ";1\n";
        ImportDialog *dialog = openImport(writeFile(u"big.csv"_s, text));
        QSignalSpy shown(dialog, &ImportDialog::previewShown);
        // Reading this many records can take longer than the usual five seconds of the QTRY
        // macros.
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() == 1, 60000);
        QSignalSpy progressed(dialog, &ImportDialog::progressed);
        QSignalSpy finished(dialog, &ImportDialog::finished);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QVERIFY(dialog->progressBar()->isVisible());
        // Cancel once some records are in; the window keeps answering meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(
            progressed.count() >= 2 && progressed.last().at(0).value<qsizetype>() > 0, 60000);
        // The second number is the whole of the import, not the part done so far.
        QVERIFY(dialog->progressLabel()->text().endsWith(u" из 60000"_s));
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            shoot(scheme == ColorScheme::Light ? u"settings-import-progress-light"_s
                                               : u"settings-import-progress-dark"_s);
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
        if (finished.isEmpty()) {
            // "Отмена" asks first; "Продолжить" takes the import back.
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            // The question belongs to the queue of the dialog's window, so it is looked up there
            // and not among the dialog's children.
            Modal *question = ConfirmQueue::forWindow(dialog)->openDialog();
            QVERIFY(question || !finished.isEmpty());
            if (question) {
                QVERIFY(askedText(question).contains(texts::exchange::confirmCancel()));
                QTest::mouseClick(question->findChild<Button *>(u"confirmContinue"_s), Qt::LeftButton);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        // A cancelled import reports -1, which keeps it apart from one that ran to the end and
        // created 0 products.
        QCOMPARE(finished.first().at(0).value<qsizetype>(), -1);
        QTRY_VERIFY(toastTexts().contains(u"Импорт отменён, ничего не сохранено"_s));
        // Some records were already in when the import was cancelled, as the progress above
        // showed; they have to be taken back as well.
        QCOMPARE(onStorage([](Database &db) { return listStock(db); }).size(), 0);
    }

    // While the import runs, Escape and a click beside the dialog take nothing back; "Отмена" asks
    // before it does, and answering "Отмена" lets the import go on to the end.
    void runningImportIgnoresEscapeAndOutsideClicks()
    {
        m_page->choose(u"io"_s);
        // Kept as a number because the end of the test compares the result, the toast and the
        // stock with it.
        const int rows = 30000;
        QByteArray text = "Название;Штрихкод;Остаток\n";
        for (int i = 0; i < rows; ++i)
            text += QByteArray("Товар ") + QByteArray::number(i) + ';' + QByteArray::number(i) + ";1\n";
        ImportDialog *dialog = openImport(writeFile(u"big.csv"_s, text));
        QSignalSpy shown(dialog, &ImportDialog::previewShown);
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() == 1, 60000);
        QSignalSpy progressed(dialog, &ImportDialog::progressed);
        QSignalSpy finished(dialog, &ImportDialog::finished);
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        // Checked with no wait: the dialog has to be in its running stage when the click returns,
        // or the Escape below would test the wrong stage.
        QCOMPARE(dialog->stage(), ImportDialog::Stage::Running);

        // No widget may have the focus, for instance in an inactive window; the dialog itself then
        // gets the key.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
        // The point is in the dialog's own coordinates, near the corner and so beside its visible
        // card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        // On a fast machine the import may be over by now; there is nothing left to cancel then,
        // and the final checks still hold.
        if (finished.isEmpty()) {
            QCOMPARE(dialog->stage(), ImportDialog::Stage::Running);
            QVERIFY(dialog->cancelButton()->isEnabled());
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            // The import goes on behind the question, and its end may take the question away. The
            // guarded pointer then becomes null, which is why it is tested again after the
            // pictures.
            QPointer<Modal> question = ConfirmQueue::forWindow(m_page)->openDialog();
            QVERIFY(question || !finished.isEmpty());
            if (question) {
                QVERIFY(askedText(question).contains(texts::exchange::confirmCancel()));
                for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
                    Theme::instance()->forceScheme(scheme);
                    shoot(scheme == ColorScheme::Light ? u"settings-import-cancel-question-light"_s
                                                       : u"settings-import-cancel-question-dark"_s);
                }
                Theme::instance()->forceScheme(ColorScheme::Light);
            }
            if (question) {
                // In the question this button means "do not cancel", so the import has to finish
                // with its full count.
                QTest::mouseClick(question->findChild<Button *>(u"confirmCancel"_s), Qt::LeftButton);
                QTRY_VERIFY(!question);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QCOMPARE(finished.first().at(0).value<qsizetype>(), qsizetype(rows));
        QTRY_VERIFY(toastTexts().contains(u"Импортировано товаров: %1"_s.arg(rows)));
        QCOMPARE(onStorage([](Database &db) { return listStock(db); }).size(), rows);
        // No question may stay open once there is no import left for it to ask about.
        QVERIFY(!ConfirmQueue::forWindow(m_page)->openDialog());
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("tab");
        // The tab names serve both as the row names and as part of the picture files' names.
        for (const char *tab : { "categories", "suppliers", "fields", "io", "shop" })
            QTest::newRow(tab) << QString::fromLatin1(tab);
    }
    void pictures()
    {
        QFETCH(QString, tab);
        onStorage([](Database &db) {
            for (const QString &name : { u"Детская литература"_s, u"Проза"_s, u"Фантастика"_s })
                createCategory(db, name);
            // One supplier with phone and note and one with neither, so the pictures show filled
            // and empty cells.
            createSupplier(db, u"Эксмо"_s, u"+7 495 411-68-86"_s, u"Привозят по вторникам"_s);
            createSupplier(db, u"АСТ"_s, QString(), QString());
            createCustomField(db, u"Год издания"_s, u"number"_s);
            createCustomField(db, u"Автограф"_s, u"bool"_s);
            return 0;
        });
        // The page from init() may have loaded its lists before this data was stored; a new one
        // reads them with it.
        makePage();
        m_page->choose(tab);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            // Leaves time for the lists to arrive from the storage thread and for the new scheme
            // to be painted.
            QTest::qWait(150);
            shoot(u"settings-%1-%2"_s.arg(tab, scheme == ColorScheme::Light ? u"light"_s : u"dark"_s));
            const QImage image = m_window->grab().toImage();
            QCOMPARE(image.pixelColor(image.width() - 4, image.height() - 4).rgb() != 0, true);
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }

    // A disk with no room left: the new category is refused with the reason, its name stays in the
    // field and the list as it was; with room again the same name goes in.
    void fullDiskKeepsTheNewName()
    {
        // Yields the error's text, or an empty string when the work went through.
        QString error = storageWait::error(*m_storage, [](Database &db) {
            // Limits the database to the pages it has now. SQLite then reports a full disk as soon
            // as it needs one more, with no real disk to be filled.
            const qint64 pages = db.select(u"PRAGMA page_count"_s).first().at(0).toLongLong();
            db.execute(u"PRAGMA max_page_count = %1"_s.arg(pages));
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The pages in use still have free space, so names are added until the first refusal. The
        // bound of 5000 keeps the loop from running on if the limit had no effect; the comparison
        // below would fail then.
        for (int i = 0; i < 5000 && error.isEmpty(); ++i) {
            error = storageWait::error(*m_storage,
                [i](Database &db) { createCategory(db, u"Раздел %1 "_s.arg(i) + QString(60, u'ж')); });
        }
        QCOMPARE(error, texts::errors::diskFull());

        // The filling went past the page, so a new one is made to show the list as it is stored
        // now.
        makePage();
        auto *p = panel<CategoriesPanel>();
        QTRY_VERIFY(p->rows().size() > 0);
        const qsizetype before = p->rows().size();
        // A long name again: a short one might still fit into what is left of the last page.
        typeText(p->nameInput()->lineEdit(), u"Поэзия"_s + QString(60, u'ж'));
        QTest::keyClick(p->nameInput()->lineEdit(), Qt::Key_Return);
        // Compares the whole list of toasts, so a second message about the same refusal would fail
        // here.
        QTRY_COMPARE(toastTexts(), QStringList { texts::errors::notAdded(texts::errors::diskFull()) });
        // The button must come back after the refusal, or the second attempt below could not be
        // made.
        QTRY_VERIFY(p->addButton()->isEnabled());
        QCOMPARE(p->nameInput()->text(), u"Поэзия"_s + QString(60, u'ж'));
        QCOMPARE(p->rows().size(), before);

        // Lifts the limit far above what this test reaches. SQLite keeps this limit with the open
        // connection, not in the file, so it has to be changed through the same storage.
        error = storageWait::error(
            *m_storage, [](Database &db) { db.execute(u"PRAGMA max_page_count = 1073741823"_s); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Nothing is typed again: the name left in the box is what gets added.
        QTest::mouseClick(p->addButton(), Qt::LeftButton);
        QTRY_COMPARE(p->rows().size(), before + 1);
        QCOMPARE(p->nameInput()->text(), QString());
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
