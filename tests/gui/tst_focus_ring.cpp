#include "support/screen_fixture.h"
#include "support/window_key.h"

#include "gui/kit/display/page_focus.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/router.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

Q_DECLARE_METATYPE(ColorScheme)

using namespace Qt::StringLiterals;

namespace {

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

void saveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The keyboard focus ring when a screen changes under it: the focus may land on a control before the
// layout has put it in its place, and the ring must end up where the control is.
class TestFocusRing : public QObject {
    Q_OBJECT

    // Where the ring belongs: the target's rectangle in the ring's parent, grown by the margin.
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

    static void compareShownRings(QWidget *window)
    {
        for (FocusRing *r : window->findChildren<FocusRing *>()) {
            if (r->isVisible())
                QCOMPARE(r->geometry(), expectedGeometry(r));
        }
    }

private Q_SLOTS:
    void cleanup() { Theme::instance()->forceScheme(ColorScheme::Light); }

    // A screen put below the old one, the old one gone, and the focus arriving before the layout ran:
    // showing the ring runs it, which moves the control while the ring is not visible yet.
    void ringFollowsTheLayoutThatRunsAfterTheFocus_data()
    {
        QTest::addColumn<bool>("textInput");
        QTest::addColumn<ColorScheme>("scheme");
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            QTest::addRow("button by Tab, %s", qPrintable(schemeName(scheme))) << false << scheme;
            QTest::addRow("text input, %s", qPrintable(schemeName(scheme))) << true << scheme;
        }
    }

    void ringFollowsTheLayoutThatRunsAfterTheFocus()
    {
        QFETCH(bool, textInput);
        QFETCH(ColorScheme, scheme);
        Theme::instance()->forceScheme(scheme);

        QWidget window;
        window.setProperty("themeRole", QStringLiteral("window"));
        window.resize(640, 560);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(28, 24, 28, 24);
        auto *old = new QWidget;
        old->setFixedHeight(375);
        layout->addWidget(old);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->addStretch();
        QWidget *control
            = textInput ? static_cast<QWidget *>(new TextInput) : new Button(QStringLiteral("Приход"));
        QWidget *focus = textInput ? static_cast<TextInput *>(control)->lineEdit() : control;
        row->addWidget(control);
        layout->addWidget(page);
        page->show();
        old->hide();
        focus->setFocus(Qt::TabFocusReason);

        FocusRing *ring = ringOfFocus(&window);
        QVERIFY(ring);
        QCOMPARE(ring->target(), control);
        QCOMPARE(ring->kind(), textInput ? FocusRing::Kind::Soft : FocusRing::Kind::Outline);
        QCoreApplication::processEvents();
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->geometry(), expectedGeometry(ring));
        // Above where the old screen ended: the control did move up.
        QVERIFY(ring->geometry().top() < 375);

        // The layout moves it again when the window grows.
        window.resize(900, 560);
        QCoreApplication::processEvents();
        QCOMPARE(ring->geometry(), expectedGeometry(ring));
        saveShot(&window,
            QStringLiteral("ring-%1-%2").arg(textInput ? u"input"_s : u"button"_s, schemeName(scheme)));
    }

    // F-keys in the shell: the keyboard goes to the new screen's main input, or to the page area,
    // as the program's doing (no outline), and every ring shown sits on its control.
    void keyboardMovesWithTheScreen_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("emptyCatalogue");
        QTest::addColumn<QString>("expectedFocus"); // the focused widget or its parent
        QTest::addColumn<ColorScheme>("scheme");
        for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
            const char *name = scheme == ColorScheme::Dark ? "dark" : "light";
            QTest::addRow("stock to pos, %s", name)
                << u"/stock"_s << int(Qt::Key_F2) << false << u"scanField"_s << scheme;
            QTest::addRow("pos to stock, %s", name)
                << u"/pos"_s << int(Qt::Key_F1) << false << u"stockSearch"_s << scheme;
            // An empty stock list still has its search; the receipt button is not where the keyboard
            // goes.
            QTest::addRow("pos to empty stock, %s", name)
                << u"/pos"_s << int(Qt::Key_F1) << true << u"stockSearch"_s << scheme;
            // The history has no main input: the page area takes the keyboard, not the date field.
            QTest::addRow("pos to history, %s", name)
                << u"/pos"_s << int(Qt::Key_F3) << false << u"pageArea"_s << scheme;
            QTest::addRow("stock to history, %s", name)
                << u"/stock"_s << int(Qt::Key_F3) << false << u"pageArea"_s << scheme;
        }
    }

    void keyboardMovesWithTheScreen()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(bool, emptyCatalogue);
        QFETCH(QString, expectedFocus);
        QFETCH(ColorScheme, scheme);

        Theme::instance()->forceScheme(scheme);
        ScreenFixture fx;
        if (!emptyCatalogue)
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
        // The keyboard is in the screen's main input, as after working in it.
        QWidget *start = pageFocus::target(shell->page());
        QVERIFY(start);
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QPointer<QWidget> oldPage = shell->page();

        keys::windowKey(&window, key);
        QTRY_VERIFY(!oldPage);
        QCoreApplication::processEvents();

        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        auto *expected = window.findChild<QWidget *>(expectedFocus);
        QVERIFY(expected);
        QVERIFY2(focus == expected || focus->parentWidget() == expected,
            qPrintable(QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()));
        if (FocusRing *ring = ringOfFocus(&window))
            QCOMPARE(ring->kind(), FocusRing::Kind::Soft);
        for (FocusRing *r : window.findChildren<FocusRing *>())
            QVERIFY(!(r->isVisible() && r->kind() == FocusRing::Kind::Outline));
        compareShownRings(&window);
        saveShot(&window,
            QStringLiteral("ring-shell-%1-%2")
                .arg(QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0).replace(u' ', u'-'),
                    schemeName(scheme)));
    }
};

QTEST_MAIN(TestFocusRing)
#include "tst_focus_ring.moc"
