/*
 * Seeds a database with two users, opens a storage over the same file and hands screens what they
 * need to run. A test takes a context() for one of the users, calls makeWindow(), puts the screen
 * into its layout and then calls show(). Afterwards lastToast() reads what the screen told the
 * user, and qty() reads the stock straight from the database, past the storage.
 */
#pragma once

#include "core/accounts/session.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/page_context.h"
#include "gui/shell/router.h"
#include "support/repository_fixture.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A catalogue file with an owner and a cashier, the storage thread over it, a router and a window that
// hosts one screen, for the catalogue screens' tests.
struct CatalogueEnv {
    // Declared first and so destroyed last: the file outlives the storage opened on it.
    RepositoryFixture data;
    std::unique_ptr<Storage> storage;
    Router router;
    qint64 ownerId = 0;
    qint64 cashierId = 0;
    std::unique_ptr<QWidget> window;

    CatalogueEnv()
    {
        data.db->execute(QStringLiteral("INSERT INTO users (email, display_name, role) VALUES "
                                        "('o@shop.ru', 'Анна', 'owner'), ('c@shop.ru', 'Борис', 'cashier')"));
        ownerId = data.db->select(QStringLiteral("SELECT id FROM users WHERE role = 'owner'"))
                      .first()
                      .value(u"id")
                      .toLongLong();
        cashierId = data.db->select(QStringLiteral("SELECT id FROM users WHERE role = 'cashier'"))
                        .first()
                        .value(u"id")
                        .toLongLong();
        // The first row of database_list is the main database, and its file column gives the path
        // the storage needs for a connection of its own.
        const QString path
            = data.db->select(QStringLiteral("PRAGMA database_list")).first().value(u"file").toString();
        storage = std::make_unique<Storage>([path] { return HostDatabase::open(path); });
    }

    ~CatalogueEnv()
    {
        // The window goes first, because its screen may still hold the storage and router pointers
        // from context().
        window.reset();
        storage.reset();
    }

    // The session is filled in by hand, without a login. The pointers in the result stay valid
    // only as long as this object.
    PageContext context(bool owner)
    {
        Session s;
        s.user.id = owner ? ownerId : cashierId;
        s.user.role = owner ? QStringLiteral("owner") : QStringLiteral("cashier");
        s.user.display_name = owner ? QStringLiteral("Анна") : QStringLiteral("Борис");
        return { storage.get(), &router, s };
    }

    // A shown window of the application's size; the screen goes into its layout.
    QWidget *makeWindow()
    {
        Theme::instance();
        window = std::make_unique<QWidget>();
        window->setProperty("themeRole", QStringLiteral("window"));
        window->resize(1280, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(28, 24, 28, 24);
        return window.get();
    }

    void show()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Needs makeWindow() first; empty when no toast is present.
    QString lastToast() const
    {
        const QList<Toast *> toasts = ToastHost::forWindow(window.get())->toasts();
        return toasts.isEmpty() ? QString() : toasts.last()->text();
    }

    // Sums the variant's movements: deltas of 5 and -2 give 3, and a variant without movements
    // gives 0.
    double qty(qint64 variantId) const
    {
        return data.db
            ->select(QStringLiteral(
                         "SELECT COALESCE(SUM(delta), 0) AS q FROM stock_movements WHERE variant_id = ?"),
                { variantId })
            .first()
            .value(u"q")
            .toDouble();
    }
};
