// The backups tab of the settings screen on a real database file: a copy made by the button, the
// list, a restore behind its question, the shell signing out after it, and pictures in both schemes.
#include "support/screen_reading.h"
#include "support/storage_wait.h"

#include "core/storage/backup_folder.h"
#include "core/storage/backup_store.h"
#include "core/storage/backup_writer.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/tabs.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/backups_panel.h"
#include "gui/settings/settings_page.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/router.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Drives the backups tab on a real database file and checks the outcome three ways: on screen, in
// the data read back through storage, and in the backup folder. For each test, init() builds a
// database, an empty backup folder and a window around a settings page; cleanup() takes them down
// once background copying has ended. The helpers read products, table columns and toasts, so a
// test can compare what the user is told with what is stored. Copying and restoring finish later
// than the click that starts them, so results are awaited with timeouts.
class TestBackupsPanel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init() to a new path for each test, so counts of copies never include those of an
    // earlier test.
    QString m_folder;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QWidget> m_window;
    // The window owns the page; the guarded pointer turns null when m_window is reset, as the
    // shell test does midway.
    QPointer<SettingsPage> m_page;
    Session m_session;
    // Numbers the paths inside the one temporary directory: the first test gets db1 and backups1,
    // the second db2 and backups2.
    int m_db = 0;

    // Blocks the test until fn has run on the storage and its result is back, so a following line
    // can rely on the write or read being done.
    template <typename Fn> auto onStorage(Fn fn) { return storageWait::value(*m_storage, std::move(fn)); }

    qint64 addProduct(const QString &title)
    {
        return onStorage([title](Database &db) {
            ProductRecord product;
            product.title = title;
            product.variants = { VariantRecord { 0, {}, {}, {}, 100, 250 } };
            return saveProduct(db, product);
        });
    }

    // Sorted, so comparisons don't depend on the order of the stock list. There is one entry per
    // stock row, which for these single-variant products means one per product.
    QStringList titles()
    {
        return onStorage([](Database &db) {
            QStringList list;
            for (const StockRow &row : listStock(db))
                list.append(row.title);
            list.sort();
            return list;
        });
    }

    // Null while another tab is current, so choose(u"backups") has to come first.
    BackupsPanel *panel() const { return qobject_cast<BackupsPanel *>(m_page->currentPanel()); }

    QStringList toastTexts() const { return screenReading::toastTexts(m_window.get()); }

    static QStringList column(DataTable *table, int c)
    {
        return screenReading::columnTexts(table->model(), c);
    }

    void shoot(const QString &name) { screenReading::shoot(m_window.get(), "QELBO_SETTINGS_SHOTS", name); }

private Q_SLOTS:
    void init()
    {
        // The theme is one shared instance, so a scheme forced by an earlier test would otherwise
        // carry over into this one.
        Theme::instance()->forceScheme(ColorScheme::Light);
        const QString file = m_dir.filePath(u"db%1/qelbo.db"_s.arg(++m_db));
        QDir().mkpath(QFileInfo(file).path());
        m_folder = m_dir.filePath(u"backups%1"_s.arg(m_db));
        // Set before the page is built, so that the copies the panel lists and makes belong to
        // this test's folder.
        BackupFolder::setDefaultPathForTesting(m_folder);
        // The path is captured by value because the factory may be called after init() has
        // returned and its local variable is gone.
        m_storage = std::make_unique<Storage>([file] { return HostDatabase::open(file); });
        m_router = std::make_unique<Router>();
        m_session.user.email = u"anna@lavka.ru"_s;
        m_session.user.role = u"owner"_s;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 760);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(28, 20, 28, 24);
        m_page = new SettingsPage(PageContext { m_storage.get(), m_router.get(), m_session }, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Waits for running backup jobs first, then drops the window before the storage, since the
        // page was given a raw pointer to that storage.
        BackupStore::queue()->waitForDone();
        m_window.reset();
        m_storage.reset();
    }

    void copyNowAndRestore()
    {
        addProduct(u"Азбука"_s);
        addProduct(u"Букварь"_s);
        QCOMPARE(m_page->tabs()->value(), u"categories"_s);
        m_page->choose(u"backups"_s);
        BackupsPanel *p = panel();
        QVERIFY(p);
        QTRY_VERIFY(p->findChild<EmptyState *>()->isVisible());
        QVERIFY(!p->table()->isVisible());

        QSignalSpy loaded(p, &BackupsPanel::loaded);
        QTest::mouseClick(p->createButton(), Qt::LeftButton);
        // Checked without waiting: the click itself must disable the button and show the bar, or a
        // second click could start another copy.
        QVERIFY(!p->createButton()->isEnabled());
        QVERIFY(p->progressBar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(u"Резервная копия создана"_s), 30000);
        // The toast and the refreshed list need not arrive together, so the list gets a wait of
        // its own.
        QTRY_COMPARE(p->copies().size(), 1);
        QVERIFY(p->createButton()->isEnabled());
        QVERIFY(!p->progressBar()->isVisible());
        QVERIFY(p->table()->isVisible());
        // Column 2 holds the number of products in the copy, here the two added above; column 1 is
        // the size and column 0 the local date and time.
        QCOMPARE(column(p->table(), 2), QStringList { u"2"_s });
        QVERIFY(column(p->table(), 1).first().endsWith(u" КБ"_s));
        const QString when = column(p->table(), 0).first();
        QCOMPARE(when, p->copies().first().created.toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s));

        // A cancelled question restores nothing.
        addProduct(u"Веди"_s);
        ConfirmQueue::setNextAnswerForTesting(false);
        QSignalSpy restored(m_page.data(), &SettingsPage::databaseRestored);
        QTest::mouseClick(p->restoreButton(0), Qt::LeftButton);
        // A fixed wait, as there is no signal for "nothing happened": a restore started by mistake
        // gets time to show itself before the count is read.
        QTest::qWait(200);
        QCOMPARE(restored.count(), 0);
        QCOMPARE(titles().size(), 3);

        ConfirmQueue::setNextAnswerForTesting(true);
        QTest::mouseClick(p->restoreButton(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 30000);
        QVERIFY(toastTexts().contains(u"Данные восстановлены из копии от %1. Войдите снова."_s.arg(when)));
        QCOMPARE(titles(), (QStringList { u"Азбука"_s, u"Букварь"_s }));
        // The data replaced were kept as a copy of their own, listed with the others.
        QCOMPARE(BackupFolder(m_folder).list().size(), 2);
        // The newest copy comes first. It holds 3 products, the state just before the restore,
        // while the database is back to the 2 of the older copy.
        QCOMPARE(BackupWriter::countProducts(BackupFolder(m_folder).list().first().path), 3);
        // …and marked in the list as the copy made before the restore.
        QSignalSpy relisted(p, &BackupsPanel::loaded);
        p->store()->list();
        QTRY_COMPARE(relisted.count(), 1);
        const QStringList dates = column(p->table(), 0);
        QCOMPARE(dates.size(), 2);
        QVERIFY2(dates.first().endsWith(u" · перед восстановлением"_s), qPrintable(dates.first()));
        QCOMPARE(dates.last(), when);
    }

    void copyFailingItsCheckIsToldAndGone()
    {
        addProduct(u"Азбука"_s);
        m_page->choose(u"backups"_s);
        BackupsPanel *p = panel();
        QTRY_VERIFY(p->findChild<EmptyState *>()->isVisible());
        // Overwrites everything after the first 4096 bytes and keeps the length: of a 40960-byte
        // file, 36864 bytes are replaced. The start of the file stays intact, so the damage is
        // left for the integrity check to find.
        BackupWriter::setBeforeCheckForTesting([](const QString &temporary) {
            QFile file(temporary);
            if (file.open(QIODevice::ReadWrite)) {
                file.seek(4096);
                file.write(QByteArray(file.size() - 4096, '\x5A'));
            }
        });
        // Must be registered before the click; Qt Test also fails the test if the expected warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"failed integrity_check and was deleted"_s));
        QTest::mouseClick(p->createButton(), Qt::LeftButton);
        // Matches only the beginning, because the text after the colon varies.
        auto told = [this] {
            for (const QString &t : toastTexts())
                if (t.startsWith(u"Резервная копия не прошла проверку целостности и удалена: "_s))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(told(), 30000);
        // The hook outlives the test object’s windows and storage, so it is cleared here or it
        // would damage the copies of later tests.
        BackupWriter::setBeforeCheckForTesting({});
        QTRY_VERIFY(p->createButton()->isEnabled());
        QVERIFY(p->copies().isEmpty());
        // Hidden files are counted too, so a leftover temporary file with a leading dot would also
        // fail this.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The button rests while a copy is made; the focus waits inside the panel, not on the next
    // control of the window, and is back on the button when the copy is done.
    void focusStaysWithTheCopyButton()
    {
        addProduct(u"Азбука"_s);
        m_page->choose(u"backups"_s);
        BackupsPanel *p = panel();
        QTRY_VERIFY(p->findChild<EmptyState *>()->isVisible());
        m_window->activateWindow();
        // Qt reports a focus widget only for the active window, so the focus checks below need the
        // window active first.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        p->createButton()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), p->createButton());
        QTest::keyClick(p->createButton(), Qt::Key_Space);
        QVERIFY(!p->createButton()->isEnabled());
        QVERIFY(QApplication::focusWidget());
        QVERIFY(p->isAncestorOf(QApplication::focusWidget()));
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(u"Резервная копия создана"_s), 30000);
        QTRY_VERIFY(p->createButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), p->createButton());
    }

    void restoreSignsOutInTheShell()
    {
        addProduct(u"Азбука"_s);
        // The tour would take the shell to another screen before the restore is clicked.
        const QString source = onStorage([](Database &db) {
            setSetting(db, u"tour_done"_s, u"1"_s);
            // Casting to a reference throws if the database is not a host file, instead of handing
            // on a null pointer.
            return dynamic_cast<HostDatabase &>(db).path();
        });
        m_storage->drain();
        BackupWriter::write(source, BackupFolder(m_folder), QDateTime(QDate(2026, 12, 14), QTime(9, 5)), {});
        // Removes the page from init(), leaving the shell's own settings page as the only one on
        // this storage.
        m_window.reset();
        auto window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Navigated before the shell is built, so its first page is already the settings page that
        // the cast below expects.
        m_router->navigate(u"/settings"_s);
        auto *shell = new AppShell(m_storage.get(), m_router.get(), m_session, window.get());
        layout->addWidget(shell);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *page = qobject_cast<SettingsPage *>(shell->page());
        QVERIFY(page);
        QSignalSpy signOut(shell, &AppShell::signOutRequested);
        page->choose(u"backups"_s);
        QPointer<BackupsPanel> p = qobject_cast<BackupsPanel *>(page->currentPanel());
        QVERIFY(p);
        QTRY_COMPARE(p->copies().size(), 1);
        ConfirmQueue::setNextAnswerForTesting(true);
        QTest::mouseClick(p->restoreButton(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(signOut.count(), 1, 30000);
        // Deleting a child takes it out of its parent, so the window does not delete the shell
        // again at the end of the scope.
        delete shell;
    }

    void pictures()
    {
        addProduct(u"Азбука"_s);
        const QString source
            = onStorage([](Database &db) { return dynamic_cast<HostDatabase &>(db).path(); });
        m_storage->drain();
        for (const QTime &at : { QTime(9, 5), QTime(21, 40) }) {
            BackupWriter::Options options;
            // Of the two copies, 09:05 is an ordinary one and 21:40 is marked as made before a
            // restore, so the pictures show both kinds of row.
            options.beforeRestore = at.hour() == 21;
            BackupWriter::write(source, BackupFolder(m_folder), QDateTime(QDate(2026, 12, 14), at), options);
        }
        m_page->choose(u"backups"_s);
        BackupsPanel *p = panel();
        QTRY_COMPARE(p->copies().size(), 2);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            shoot(scheme == ColorScheme::Light ? u"settings-backups-light"_s : u"settings-backups-dark"_s);
        }
        // While a copy is written: the bar and what runs.
        Theme::instance()->forceScheme(ColorScheme::Light);
        // The working state is set by hand with no copy running, so the picture always shows the
        // same text and 40 on the bar, however fast a real copy would be.
        p->findChild<QProgressBar *>()->parentWidget()->show();
        p->findChild<QLabel *>(u"backupStatus"_s)->setText(u"Создаём копию…"_s);
        p->progressBar()->setValue(40);
        shoot(u"settings-backups-working"_s);
    }
};

QTEST_MAIN(TestBackupsPanel)
#include "tst_backups_panel.moc"
