#include "support/screen_fixture.h"
#include "support/window_key.h"

#include "gui/kit/focus_ring.h"
#include "gui/kit/page_focus.h"
#include "gui/kit/theme.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/router.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

Q_DECLARE_METATYPE(ColorScheme)

// The keyboard focus ring over the shell's screen switches: the new screen is laid out after the
// focus lands in it, and a ring placed before that must move with its control.
class TestFocusRing : public QObject {
    Q_OBJECT

    static QRect expectedGeometry(const FocusRing *ring)
    {
        const QWidget *target = ring->target();
        const int m = ring->margin();
        return QRect(target->mapTo(ring->parentWidget(), QPoint(0, 0)), target->size())
            .adjusted(-m, -m, m, m);
    }

    // The ring shown for the focused widget (a text box's ring belongs to its frame).
    static FocusRing *ringOfFocus(QWidget *window)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return nullptr;
        for (FocusRing *ring : window->findChildren<FocusRing *>()) {
            if (ring->isVisible() && ring->target()
                && (ring->target() == focus || ring->target()->isAncestorOf(focus)))
                return ring;
        }
        return nullptr;
    }

private Q_SLOTS:
    void ringSitsOnTheFocusedControlAfterAScreenSwitch_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QString>("shot");
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            const QString suffix
                = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            // The stock search hands the keyboard to the cash desk's scan field.
            QTest::addRow("stock to pos, %s", qPrintable(suffix)) << QStringLiteral(
                "/stock") << int(Qt::Key_F2) << scheme << QStringLiteral("ring-pos-") + suffix;
            // The history screen has no main input: the scan field's hiding passes the focus on.
            QTest::addRow("pos to history, %s", qPrintable(suffix)) << QStringLiteral(
                "/pos") << int(Qt::Key_F3) << scheme << QStringLiteral("ring-history-") + suffix;
            QTest::addRow("stock to history, %s", qPrintable(suffix)) << QStringLiteral(
                "/stock") << int(Qt::Key_F3) << scheme << QStringLiteral("ring-stock-history-") + suffix;
        }
    }

    void ringSitsOnTheFocusedControlAfterAScreenSwitch()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(ColorScheme, scheme);
        QFETCH(QString, shot);

        Theme::instance()->forceScheme(scheme);
        ScreenFixture fx;
        fx.addProduct(QStringLiteral("Мастер и Маргарита"));
        QWidget window;
        window.setProperty("themeRole", QStringLiteral("window"));
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        Router router;
        router.navigate(from);
        auto *shell = new AppShell(fx.storage.get(), &router, fx.context().session, &window);
        layout->addWidget(shell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isActiveWindow());
        // The keyboard is in the screen, as after working in it.
        QWidget *start = pageFocus::target(shell->page());
        QVERIFY(start);
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);

        keys::windowKey(&window, key);
        QTRY_VERIFY(QApplication::focusWidget() && shell->page()->isAncestorOf(QApplication::focusWidget()));
        QTRY_VERIFY(ringOfFocus(&window));
        // Whatever is still due (layouts, the old screen's removal) is done before measuring.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        FocusRing *ring = ringOfFocus(&window);
        QVERIFY(ring);
        QCOMPARE(ring->geometry(), expectedGeometry(ring));
        // And so does every other ring shown.
        for (FocusRing *r : window.findChildren<FocusRing *>()) {
            if (r->isVisible())
                QCOMPARE(r->geometry(), expectedGeometry(r));
        }

        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(window.grab().save(QDir(folder).filePath(shot + QStringLiteral(".png"))));
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
};

QTEST_MAIN(TestFocusRing)
#include "tst_focus_ring.moc"
