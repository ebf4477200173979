#pragma once

#include "core/base/clock.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/low_stock_alert.h"
#include "gui/shell/page_context.h"
#include "gui/shell/router.h"
#include "support/switchable_database.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

// A screen over a real database file: the test writes its rows through its own connection, the
// screen reads through the storage thread, and every read can be made to fail. "Now" stands still at
// noon on 15 December 2026, so the screens' default range is 15 November to 15 December.
class ScreenFixture {
    QTemporaryDir m_dir;

public:
    ScreenFixture()
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder");
        Clock::setForTesting(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        const QString path = m_dir.filePath(QStringLiteral("qelbo.db"));
        db = HostDatabase::open(path);
        setSetting(*db, QStringLiteral("tour_done"), QStringLiteral("1"));
        storage = std::make_unique<Storage>([path, failing = failing] {
            return std::make_unique<SwitchableDatabase>(HostDatabase::open(path), failing);
        });
    }

    ~ScreenFixture()
    {
        storage.reset();
        Clock::resetForTesting();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    PageContext context(const QString &role = QStringLiteral("owner")) const
    {
        PageContext c;
        c.storage = storage.get();
        c.session.user = { 1, {}, QStringLiteral("anna@example.com"), QStringLiteral("Анна"), role };
        c.session.shop = QJsonObject { { QStringLiteral("name"), QStringLiteral("Книжная лавка") } };
        return c;
    }

    // The stored UTC text of a local wall-clock time "YYYY-MM-DD HH:MM".
    static QString utc(const QString &local)
    {
        const QDateTime time = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm"));
        Q_ASSERT(time.isValid());
        return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    qint64 addUser(const QString &name, const QString &role = QStringLiteral("cashier"))
    {
        return db
            ->execute(QStringLiteral("INSERT INTO users (email, display_name, role) VALUES (?, ?, ?)"),
                { name + QStringLiteral("@example.com"), name, role })
            .lastInsertId;
    }

    // A product with one variant per name; returns the variant ids.
    QList<qint64> addProduct(const QString &title,
        const QStringList &variants = { QStringLiteral("Основной") }, qint64 purchase = 10000,
        qint64 sale = 15000, const QString &unit = QStringLiteral("pcs"))
    {
        const qint64 product
            = db->execute(QStringLiteral("INSERT INTO products (title, unit) VALUES (?, ?)"), { title, unit })
                  .lastInsertId;
        QList<qint64> ids;
        for (const QString &name : variants) {
            ids.append(db->execute(QStringLiteral("INSERT INTO variants (product_id, name, purchase_price, "
                                                  "sale_price) VALUES (?, ?, ?, ?)"),
                             { product, name, purchase, sale })
                           .lastInsertId);
        }
        return ids;
    }

    void archive(qint64 variant)
    {
        db->execute(
            QStringLiteral("UPDATE products SET archived = 1 WHERE id = (SELECT product_id FROM variants "
                           "WHERE id = ?)"),
            { variant });
    }

    qint64 addMovement(qint64 variant, double delta, const QString &kind, const QString &local,
        const QVariant &reason = {}, const QVariant &note = {}, const QVariant &user = {})
    {
        return db
            ->execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, reason, note, "
                                     "user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                { variant, delta, kind, reason, note, user, utc(local) })
            .lastInsertId;
    }

    // A sale of one line, with its movement, at a local time.
    qint64 addSale(qint64 variant, double qty, qint64 total, const QString &local)
    {
        const qint64 sale = db->execute(QStringLiteral("INSERT INTO sales (subtotal, total, created_at) "
                                                       "VALUES (?, ?, ?)"),
                                  { total, total, utc(local) })
                                .lastInsertId;
        db->execute(QStringLiteral("INSERT INTO sale_items (sale_id, variant_id, qty, price, total) "
                                   "VALUES (?, ?, ?, ?, ?)"),
            { sale, variant, qty, total, total });
        addMovement(variant, -qty, QStringLiteral("sale"), local);
        return sale;
    }

    // The error toasts shown in window so far.
    static QStringList errorToasts(QWidget *window)
    {
        QStringList texts;
        for (Toast *toast : ToastHost::forWindow(window)->toasts()) {
            if (toast->level() == NotifyLevel::Error)
                texts.append(toast->text());
        }
        return texts;
    }

    // Opens route in a full main layout (sidebar and page area) of the window's size and saves it as
    // <name>-light.png and <name>-dark.png in QELBO_SCREENSHOTS. ready tells when the screen has data;
    // a taller window shows a long screen whole.
    template <typename Ready>
    bool shoot(const QString &route, const QString &name, Ready ready, int height = 800, int width = 1280)
    {
        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (folder.isEmpty())
            return true;
        QDir().mkpath(folder);
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            Theme::instance()->forceScheme(scheme);
            QWidget window;
            window.setProperty("themeRole", QStringLiteral("window"));
            window.resize(width, height);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            Router router;
            router.navigate(route);
            auto *shell = new AppShell(storage.get(), &router, context().session, &window);
            layout->addWidget(shell);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return false;
            if (!QTest::qWaitFor([&] { return ready(&window); }, 10000))
                return false;
            QTest::qWait(300);
            // The low-stock reminder of entering the layout is not what the picture is about.
            for (LowStockAlert *alert : window.findChildren<LowStockAlert *>())
                delete alert;
            QTest::qWait(100);
            const QString suffix
                = scheme == ColorScheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
            if (!window.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, suffix)))
                return false;
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
        return true;
    }

    std::shared_ptr<std::atomic_bool> failing = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<HostDatabase> db;
    std::unique_ptr<Storage> storage;
};
