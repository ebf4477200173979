/*
 * Drives the main window with typed text, keys and clicks against an account service process of
 * its own, and checks the route, page, sidebar and focus that result. The slots share one
 * configuration folder, service, storage and window, and QtTest runs them in the order they are
 * declared, so most rely on the account, products and signed-in user left by those before. start()
 * and quit() stand for opening and closing the application, while the folder and the service last
 * for the whole run. The sidebar name test stands apart, with a session and window of its own. The
 * last slot only writes pictures and is skipped unless a folder is named.
 */
#include "support/account_service_process.h"

#include "app/main_window.h"
#include "core/base/app_info.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/low_stock_alert.h"
#include "gui/shell/router.h"
#include "gui/shell/session_gate.h"
#include "gui/shell/sidebar.h"
#include "gui/shell/sidebar_item.h"
#include "gui/shell/user_line.h"
#include "gui/signin/login_page.h"
#include "gui/tour/tour.h"
#include "gui/tour/tour_overlay.h"
#include "gui/tour/tour_popover.h"
#include "support/config_folder.h"
#include "support/key_input.h"
#include "support/storage_wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The owner is registered with these in the first slot, and later slots use the same account
// again, so the values must stay the same throughout the run.
const QString kOwnerEmail = QStringLiteral("anna@lavka.ru");
const QString kOwnerPassword = QStringLiteral("книги-2024");
const QString kCashierEmail = QStringLiteral("kira@lavka.ru");
const QString kCashierPassword = QStringLiteral("kassa-77");
} // namespace

// The whole window as a user meets it, over several starts of the application on one configuration
// folder: first registration, daily work, a cashier, signing out. The slots run in order and build
// on each other, as the days of a shop do.
class TestAppShell : public QObject {
    Q_OBJECT

    ConfigFolder m_dir;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // window goes before the storage it points to, and the service before the folder that holds
    // its database.
    std::unique_ptr<AccountServiceProcess> m_service;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<MainWindow> m_window;

    // These shortcuts go through m_window and so may be called only between start() and quit().
    // shell() is null while nobody is signed in.
    SessionGate *gate() const { return m_window->sessionGate(); }
    AppShell *shell() const { return gate()->shell(); }
    Router *router() const { return m_window->router(); }
    // Gives an empty string while there is no shell or no page, so that a retrying comparison can
    // wait through a change of page.
    QString pageName() const
    {
        return shell() && shell()->page() ? shell()->page()->objectName() : QString();
    }

    // A start of the application: a new storage on the same file and a new window.
    void start()
    {
        // quit() has to come before a second start(): assigning the new storage destroys the old
        // one, and an old window would still point to it.
        m_storage = std::make_unique<Storage>();
        m_window = std::make_unique<MainWindow>(m_storage.get());
        m_window->openSessionGate();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Either outcome ends the wait, the shell for a session that was kept or the sign-in page
        // otherwise; the calling slot checks which one it expects.
        QTRY_VERIFY(gate()->shell() || gate()->loginPage());
    }

    void quit()
    {
        // The window holds a plain pointer to the storage, so it has to go first.
        m_window.reset();
        m_storage.reset();
    }

    // Signs in as a user does, by typing both fields and pressing Enter in the password field,
    // then waits for the shell. The window must be on its way to the sign-in page or already
    // there.
    void signIn(const QString &email, const QString &password)
    {
        QTRY_VERIFY(gate()->loginPage());
        LoginPage *page = gate()->loginPage();
        typeText(page->emailInput()->lineEdit(), email);
        typeText(page->passwordInput()->lineEdit(), password);
        QTest::keyClick(page->passwordInput()->lineEdit(), Qt::Key_Return);
        // The page goes away when signing in succeeds. The guarded pointer then turns null, and
        // state() returns an empty string instead of reading a deleted page.
        QPointer<LoginPage> watched(page);
        auto state = [&] {
            if (!watched)
                return QString();
            return QStringLiteral("error '%1', busy %2, email '%3', focus %4")
                .arg(watched->errorText())
                .arg(watched->isBusy())
                .arg(watched->emailInput()->text())
                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        };
        // Signing in goes through the service process, so the wait is longer than the usual five
        // seconds. On failure the page's error, busy state and focus are printed.
        QTRY_VERIFY2_WITH_TIMEOUT(shell(), qPrintable(state()), 20000);
    }

    QStringList sidebarItems() const
    {
        // Asks for each known item by name, so the result is in the order of this list and tells
        // which items exist, not how they are arranged. An item outside the list would go
        // unnoticed.
        QStringList ids;
        for (const char *id : { "nav-stock", "nav-pos", "nav-history", "nav-reports", "nav-settings" }) {
            if (shell()->sidebar()->findChild<SidebarItem *>(QString::fromLatin1(id)))
                ids << QString::fromLatin1(id);
        }
        return ids;
    }

    // Keyboard outlines shown in the window; none is wanted where the program placed the focus.
    int shownOutlines() const
    {
        int n = 0;
        // Each visible ring of the outline kind adds 1, and any other adds 0.
        for (FocusRing *r : m_window->findChildren<FocusRing *>())
            n += r->isVisible() && r->kind() == FocusRing::Kind::Outline;
        return n;
    }

    QString userLine() const
    {
        // Reads the accessible name, not the painted text.
        return shell()->sidebar()->findChild<QWidget *>(QStringLiteral("sidebarUser"))->accessibleName();
    }

    // Saves a product with a minimum stock of 2 and receives no goods for it, so that it counts as
    // running low. It goes straight to the storage, past the window.
    void saveLowProduct(const QString &title)
    {
        storageWait::value(*m_storage, [title](Database &db) {
            ProductRecord p;
            p.title = title;
            p.min_stock = 2;
            p.variants << VariantRecord { 0, QStringLiteral("Основной"), {}, {}, 10000, 15000 };
            return saveProduct(db, p);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Fixes the scheme so that the desktop's own setting has no influence on the run.
        Theme::instance()->forceScheme(ColorScheme::Light);
        m_service = std::make_unique<AccountServiceProcess>(m_dir.filePath(QStringLiteral("accounts.db")));
        // An empty string means success; otherwise the text is the reason, which is shown as the
        // failure message.
        const QString started = m_service->start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    // Closes the window and the storage while the service and its folder still exist.
    void cleanupTestCase() { quit(); }

    void firstOwnerRegistrationStartsTheTour()
    {
        start();
        // On an empty folder the sign-in page must come up, and no route is set before somebody
        // has entered.
        QVERIFY(gate()->loginPage());
        QCOMPARE(router()->route(), QString());
        LoginPage *page = gate()->loginPage();
        // Switches the page from signing in to registering, which needs the two name fields as
        // well.
        page->switchButton()->click();
        typeText(page->displayNameInput()->lineEdit(), QStringLiteral("Анна"));
        typeText(page->shopNameInput()->lineEdit(), QStringLiteral("Книжная лавка на Садовой улице"));
        typeText(page->emailInput()->lineEdit(), kOwnerEmail);
        typeText(page->passwordInput()->lineEdit(), kOwnerPassword);
        page->submitButton()->click();
        // Registration gets a full minute before it counts as failed.
        QTRY_VERIFY_WITH_TIMEOUT(shell(), 60000);

        QCOMPARE(router()->route(), QStringLiteral("/stock"));
        QCOMPARE(pageName(), QStringLiteral("stockPage"));
        QCOMPARE(sidebarItems(),
            (QStringList { QStringLiteral("nav-stock"), QStringLiteral("nav-pos"),
                QStringLiteral("nav-history"), QStringLiteral("nav-reports"),
                QStringLiteral("nav-settings") }));
        QVERIFY(shell()->sidebar()->item(QStringLiteral("/stock"))->isCurrent());
        QCOMPARE(shell()->sidebar()->item(QStringLiteral("/reports"))->keyText(), QStringLiteral("F4"));
        // Settings has no function key, so its key text is empty.
        QCOMPARE(shell()->sidebar()->item(QStringLiteral("/settings"))->keyText(), QString());
        QCOMPARE(userLine(), QStringLiteral("Анна · Владелец"));

        // Signed in, the keyboard rests on the page, with no outline on a sidebar item.
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!qobject_cast<SidebarItem *>(QApplication::focusWidget()));
        QCOMPARE(shownOutlines(), 0);

        QPointer<TourOverlay> tour;
        // The assignment is repeated at each try until the overlay exists. The guarded pointer
        // turns null when the overlay is deleted, which is how the end of the tour is noticed
        // below.
        QTRY_VERIFY((tour = m_window->findChild<TourOverlay *>()));
        QCOMPARE(tour->popover()->progressText(), QStringLiteral("Шаг 1 из 10"));
        QCOMPARE(m_window->findChild<LowStockAlert *>(), nullptr);

        // The tour holds the keyboard: F2 and F4 leave the page under it alone.
        tour->next();
        // The keys go to whichever widget has the focus, as real ones would; sent to the page,
        // they would bypass the tour.
        for (const Qt::Key key : { Qt::Key_F2, Qt::Key_F4 })
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(router()->route(), QStringLiteral("/stock"));
        QCOMPARE(pageName(), QStringLiteral("stockPage"));
        // The index counts from 0 and the text in the popover from 1: next() moved from 0 to 1,
        // and the two function keys must not have moved it further.
        QCOMPARE(tour->currentIndex(), 1);

        // Skipped, the tour is over for good on this database; the keyboard goes back to the page.
        QTest::mouseClick(tour->popover()->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!tour);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The focus has to be inside the shell but outside the sidebar; on failure the class and
        // name of the widget that has it are printed.
        QVERIFY2(shell()->isAncestorOf(focus) && !shell()->sidebar()->isAncestorOf(focus),
            qPrintable(QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()));
        QCOMPARE(shownOutlines(), 0);
    }

    // F1–F4 reach their places from a text field of the page and from a text field in an open dialog.
    void functionKeysWorkFromAnywhere()
    {
        // Belongs to the page, so it needs no deletion here.
        auto *field = new TextInput(shell()->page());
        field->show();
        field->lineEdit()->setFocus();
        QTest::keyClick(field->lineEdit(), Qt::Key_F2);
        // The route changes while the key is being handled, so it is compared at once; the page
        // may follow later and is waited for.
        QCOMPARE(router()->route(), QStringLiteral("/pos"));
        QTRY_COMPARE(pageName(), QStringLiteral("posPage"));
        QVERIFY(shell()->sidebar()->item(QStringLiteral("/pos"))->isCurrent());
        QVERIFY(!shell()->sidebar()->item(QStringLiteral("/stock"))->isCurrent());

        auto *dialog = new Modal(m_window.get(), QStringLiteral("Диалог"));
        auto *inDialog = new TextInput;
        dialog->addBodyWidget(inDialog);
        dialog->open();
        inDialog->lineEdit()->setFocus();
        QTest::keyClick(inDialog->lineEdit(), Qt::Key_F3);
        QCOMPARE(router()->route(), QStringLiteral("/history"));
        QTest::keyClick(inDialog->lineEdit(), Qt::Key_F4);
        QCOMPARE(router()->route(), QStringLiteral("/reports"));
        QTRY_COMPARE(pageName(), QStringLiteral("reportsPage"));
        // The key went to the shell, not into the text.
        QCOMPARE(inDialog->text(), QString());
        // Neither change of place closed the dialog, so it is removed by hand before the sidebar
        // is clicked.
        delete dialog;

        QTest::mouseClick(shell()->sidebar()->item(QStringLiteral("/settings")), Qt::LeftButton);
        QCOMPARE(router()->route(), QStringLiteral("/settings"));
        QTRY_COMPARE(pageName(), QStringLiteral("settingsPage"));
        // Sent to the window itself, with no text field involved.
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QCOMPARE(router()->route(), QStringLiteral("/stock"));

        // A sidebar item reached with Tab shows its outline and opens with Enter, as with Space.
        SidebarItem *history = shell()->sidebar()->item(QStringLiteral("/history"));
        // The focus reason decides about the outline: coming from the Tab key it is shown, while
        // focus set by the program shows none.
        history->setFocus(Qt::TabFocusReason);
        QCOMPARE(shownOutlines(), 1);
        QTest::keyClick(history, Qt::Key_Return);
        QCOMPARE(router()->route(), QStringLiteral("/history"));
        SidebarItem *stock = shell()->sidebar()->item(QStringLiteral("/stock"));
        stock->setFocus(Qt::TabFocusReason);
        // Qt reports the Enter key of the number pad as a key of its own, different from Return,
        // so both are tried.
        QTest::keyClick(stock, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(router()->route(), QStringLiteral("/stock"));
        QTest::keyClick(history, Qt::Key_Space);
        QCOMPARE(router()->route(), QStringLiteral("/history"));
        // Puts the router on the stock list first, so that the route expected after the unknown
        // one is definite.
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        // An unknown route is no place at all.
        router()->navigate(QStringLiteral("/nowhere"));
        QCOMPARE(router()->route(), QStringLiteral("/stock"));
    }

    // The next start opens the application directly; goods below their minimum are brought up, and
    // "Показать" opens the list filtered to them.
    void restartRemindsOfLowStock()
    {
        saveLowProduct(QStringLiteral("Мастер и Маргарита"));
        saveLowProduct(QStringLiteral("Белая гвардия"));
        // Nobody signs out before closing, so the next start must find the session and show the
        // shell without the sign-in page.
        quit();
        start();
        QVERIFY(shell());
        QPointer<LowStockAlert> alert;
        QTRY_VERIFY((alert = m_window->findChild<LowStockAlert *>()));
        QCOMPARE(alert->title(), QStringLiteral("Заканчиваются товары"));
        // The count matches the two products saved above.
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("lowStockText"))->text(),
            QStringLiteral("2 поз. ниже минимального остатка"));
        QCOMPARE(alert->closeButton()->text(), QStringLiteral("Закрыть"));
        // The button gets the focus only after the alert has appeared, hence the retry.
        QTRY_VERIFY(alert->showButton()->hasFocus());
        // The tour was skipped in the first slot and must not return on this database.
        QCOMPARE(m_window->findChild<TourOverlay *>(), nullptr);
        alert->showButton()->click();
        QTRY_VERIFY(!alert);
        // The filter is part of the route, while the page stays the stock list.
        QCOMPARE(router()->route(), QStringLiteral("/stock?low=1"));
        QCOMPARE(pageName(), QStringLiteral("stockPage"));
    }

    // An owner signs out on the reports; a cashier signs in on the same window and finds the stock
    // list, three places, and no F4.
    void cashierKeepsToHerPlaces()
    {
        // The account is created through the service, not in the window, with the owner's address
        // naming whom the cashier is added for.
        const QString added
            = m_service->addCashier(kOwnerEmail, kCashierEmail, QStringLiteral("Кира"), kCashierPassword);
        QVERIFY2(added.isEmpty(), qPrintable(added));
        // The alert may already be gone, and findChild then returns null.
        if (auto *alert = m_window->findChild<LowStockAlert *>())
            alert->closeButton()->click();
        QTest::keyClick(m_window.get(), Qt::Key_F4);
        QCOMPARE(router()->route(), QStringLiteral("/reports"));
        QTest::mouseClick(shell()->sidebar()->signOutItem(), Qt::LeftButton);
        QTRY_VERIFY(gate()->loginPage());
        // Signing out leaves the route on the reports. That prepares the next check: the cashier
        // may not open them, so entering has to move her to the stock list.
        QCOMPARE(router()->route(), QStringLiteral("/reports"));

        signIn(kCashierEmail, kCashierPassword);
        QCOMPARE(router()->route(), QStringLiteral("/stock"));
        QCOMPARE(pageName(), QStringLiteral("stockPage"));
        QCOMPARE(sidebarItems(),
            (QStringList {
                QStringLiteral("nav-stock"), QStringLiteral("nav-pos"), QStringLiteral("nav-history") }));
        QCOMPARE(userLine(), QStringLiteral("Кира · Кассир"));

        // The reminder is for everybody who enters; it closes with Escape.
        QPointer<LowStockAlert> alert;
        // Both products are still below their minimum, so the alert comes up for her too.
        QTRY_VERIFY((alert = m_window->findChild<LowStockAlert *>()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!alert);

        QTest::keyClick(m_window.get(), Qt::Key_F2);
        QCOMPARE(router()->route(), QStringLiteral("/pos"));
        QTest::keyClick(m_window.get(), Qt::Key_F4);
        // The key of a place she may not enter does nothing, and she stays at the till. Navigating
        // to a forbidden route directly, as below, brings her to the stock list instead.
        QCOMPARE(router()->route(), QStringLiteral("/pos"));
        router()->navigate(QStringLiteral("/settings"));
        QCOMPARE(router()->route(), QStringLiteral("/stock"));
    }

    void signOutThenRestartShowsSignIn()
    {
        QTest::mouseClick(shell()->sidebar()->signOutItem(), Qt::LeftButton);
        QTRY_VERIFY(gate()->loginPage());
        // The address of the person who signed out must not be left in the field.
        QCOMPARE(gate()->loginPage()->emailInput()->text(), QString());
        quit();
        start();
        // Unlike the restart after plain closing, this one must ask for a sign-in: signing out has
        // to outlast the application.
        QVERIFY(gate()->loginPage());
        QCOMPARE(gate()->shell(), nullptr);
    }

    // A long name is cut; the role after it always shows whole.
    void userLineKeepsTheRole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("Анна") << QStringLiteral("owner") << false;
        QTest::newRow("long, owner") << QStringLiteral("Анна-Мария Константинопольская-Преображенская")
                                     << QStringLiteral("owner") << true;
        QTest::newRow("long, cashier") << QStringLiteral("Кира Александровна Вознесенская-Тверская")
                                       << QStringLiteral("cashier") << true;
    }

    void userLineKeepsTheRole()
    {
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(bool, cut);
        Session session;
        // The session is filled in by hand, so neither the service nor the shared window takes
        // part.
        session.user = { 1, QStringLiteral("r1"), QStringLiteral("a@lavka.ru"), name, role };
        QWidget window;
        window.resize(1280, 800);
        auto *sidebar = new Sidebar(session, &window);
        // Only the height is set. The sidebar keeps its own width, and that width decides whether
        // a name has to be cut.
        sidebar->resize(sidebar->width(), 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *line = sidebar->findChild<UserLine *>(QStringLiteral("sidebarUser"));
        QVERIFY(line);
        const QString roleText = role == u"owner" ? QStringLiteral("Владелец") : QStringLiteral("Кассир");
        // text() holds the full name and role whatever the width; shownText() is what fits and may
        // be shorter.
        QCOMPARE(line->text(), name + QStringLiteral(" · ") + roleText);
        const QString shown = line->shownText();
        QVERIFY2(shown.endsWith(QStringLiteral(" · ") + roleText), qPrintable(shown));
        // U+2026 is the ellipsis, which must appear exactly when the name was cut.
        QCOMPARE(shown.contains(QChar(0x2026)), cut);
        QVERIFY(shown.startsWith(name.left(3)));
        // The shown text has to leave at least 20 pixels of the line's width free.
        QVERIFY(QFontMetrics(line->font()).horizontalAdvance(shown) <= line->width() - 20);
    }

    // For looking at, not for checking: with QELBO_SCREENSHOTS naming a folder, the screens of this
    // test are written there as PNG files in both schemes.
    void renderScreens()
    {
        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set QELBO_SCREENSHOTS to a folder to get the screens as PNG files");
        QDir().mkpath(folder);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            const QString suffix
                = scheme == ColorScheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
            auto shot = [&](const QString &name) {
                QTest::qWait(450); // animations (tour moves, modal fade) come to rest
                // The scheme is part of the file name, as in "login-light.png", so the second
                // round does not overwrite the first.
                QVERIFY(m_window->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, suffix)));
            };
            // Each round expects to start signed out. The slot before leaves it so, and the
            // sign-out at the end of the loop does the same for the next round.
            quit();
            start();
            QVERIFY(gate()->loginPage());
            typeText(gate()->loginPage()->emailInput()->lineEdit(), QStringLiteral("anna@"));
            gate()->loginPage()->submit();
            shot(QStringLiteral("login"));
            gate()->loginPage()->setMode(LoginPage::Mode::Register);
            shot(QStringLiteral("register"));
            // Empties the field before signIn() types into it; the "anna@" left there could run
            // into the owner's address.
            gate()->loginPage()->emailInput()->lineEdit()->clear();
            gate()->loginPage()->setMode(LoginPage::Mode::Login);

            signIn(kOwnerEmail, kOwnerPassword);
            QTRY_VERIFY(m_window->findChild<LowStockAlert *>());
            // Removes the real alert, which would otherwise cover the next picture.
            delete m_window->findChild<LowStockAlert *>();
            router()->navigate(QStringLiteral("/stock"));
            shot(QStringLiteral("shell-owner"));
            // Built by hand with a count of 3, so this picture does not depend on the stored
            // products.
            auto *alert = new LowStockAlert(3, m_window.get());
            alert->open();
            shot(QStringLiteral("low-stock"));
            delete alert;
            // The tour was skipped in the first slot, so it is started explicitly here.
            QPointer<TourOverlay> tour = startTour(*m_storage, m_window.get(), true);
            shot(QStringLiteral("tour-welcome"));
            for (int i = 0; i < 6; ++i)
                tour->next();
            shot(QStringLiteral("tour-pos"));
            // The tour holds the keyboard and lies over the window, so it ends before the sidebar
            // is clicked.
            tour->finish();
            QTest::mouseClick(shell()->sidebar()->signOutItem(), Qt::LeftButton);
            signIn(kCashierEmail, kCashierPassword);
            QTRY_VERIFY(m_window->findChild<LowStockAlert *>());
            delete m_window->findChild<LowStockAlert *>();
            QTest::keyClick(m_window.get(), Qt::Key_F2);
            shot(QStringLiteral("shell-cashier"));
            QTest::mouseClick(shell()->sidebar()->signOutItem(), Qt::LeftButton);
            QTRY_VERIFY(gate()->loginPage());
        }
        // Returns to the scheme set in initTestCase, as the loop ends in the dark one.
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
};

// Windows, focus and key events need a full widget application, not just a core one.
QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
