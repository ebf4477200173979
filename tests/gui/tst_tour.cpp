#include "core/accounts/session.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/sidebar.h"
#include "gui/shell/sidebar_item.h"
#include "gui/tour/tour.h"
#include "gui/tour/tour_overlay.h"
#include "gui/tour/tour_popover.h"
#include "gui/tour/tour_step.h"
#include "support/config_folder.h"
#include "support/storage_wait.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A window laid out like the stock list beside the sidebar, each control carrying its tour id.
struct TourWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton *addProduct = nullptr;
    QPushButton *receipt = nullptr;
    TextInput *search = nullptr;
    QWidget *list = nullptr;
    QPushButton *navPos = nullptr;
    QScrollArea *area = nullptr;
    int clicks = 0;

    explicit TourWindow(bool withStockControls = true)
    {
        window->resize(1280, 800);
        auto *row = new QHBoxLayout(window.get());
        auto *sidebar = new QWidget;
        sidebar->setFixedWidth(208);
        auto *side = new QVBoxLayout(sidebar);
        for (const char *id : { "nav-stock", "nav-pos", "nav-history", "nav-reports" }) {
            auto *b = new QPushButton(QString::fromLatin1(id));
            b->setProperty("tour", QString::fromLatin1(id));
            side->addWidget(b);
            if (QByteArray(id) == "nav-pos")
                navPos = b;
        }
        side->addStretch(1);
        auto *settings = new QPushButton(QStringLiteral("nav-settings"));
        settings->setProperty("tour", QStringLiteral("nav-settings"));
        side->addWidget(settings);
        row->addWidget(sidebar);

        area = new QScrollArea;
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        if (withStockControls) {
            auto *head = new QHBoxLayout;
            head->addStretch(1);
            receipt = new QPushButton(QStringLiteral("Приход"));
            receipt->setProperty("tour", QStringLiteral("receipt"));
            addProduct = new QPushButton(QStringLiteral("Добавить товар"));
            addProduct->setProperty("tour", QStringLiteral("add-product"));
            QObject::connect(addProduct, &QPushButton::clicked, [this] { ++clicks; });
            head->addWidget(receipt);
            head->addWidget(addProduct);
            col->addLayout(head);
            auto *tools = new QHBoxLayout;
            search = new TextInput;
            search->setLeadingIcon(QStringLiteral("search"));
            search->lineEdit()->setProperty("tour", QStringLiteral("search"));
            tools->addWidget(search, 1);
            auto *filters = new QPushButton(QStringLiteral("Фильтры"));
            filters->setProperty("tour", QStringLiteral("filters"));
            tools->addWidget(filters);
            col->addLayout(tools);
            // Taller than the window: the list's top is in view, the scroll area must move for it.
            col->addSpacing(1200);
            list = new QWidget;
            list->setMinimumHeight(300);
            list->setProperty("tour", QStringLiteral("list"));
            col->addWidget(list);
        }
        col->addStretch(1);
        area->setWidget(page);
        row->addWidget(area, 1);
        window->show();
    }

    QRect rectOf(QWidget *w) const { return QRect(w->mapTo(window.get(), QPoint()), w->size()); }
};

// Where keyboard outlines are shown in window, as rectangles in its coordinates.
QStringList shownOutlines(QWidget *window)
{
    QStringList shown;
    for (FocusRing *r : window->findChildren<FocusRing *>()) {
        if (!r->isVisible() || r->kind() != FocusRing::Kind::Outline)
            continue;
        const QRect g(r->mapTo(window, QPoint()), r->size());
        shown << QStringLiteral("%1,%2 %3×%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    return shown;
}

int lightnessAt(const QImage &image, const QPoint &p)
{
    return QColor(image.pixel(p)).lightness();
}

// The real sidebar beside a page whose main input asks for the focus, as the stock list does.
struct ShellWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Sidebar *sidebar = nullptr;
    TextInput *search = nullptr;

    explicit ShellWindow(const QString &displayName = QStringLiteral("Анна"), bool withInput = true)
    {
        window->resize(1280, 800);
        window->setProperty("themeRole", QStringLiteral("window"));
        window->setAttribute(Qt::WA_StyledBackground);
        Session session;
        session.user = { 1, QStringLiteral("u1"), QStringLiteral("anna@lavka.ru"), displayName,
            QStringLiteral("owner") };
        session.shop.insert(QStringLiteral("name"), QStringLiteral("Книжная лавка"));
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sidebar = new Sidebar(session);
        row->addWidget(sidebar);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(28, 24, 28, 24);
        if (withInput) {
            search = new TextInput;
            search->setLeadingIcon(QStringLiteral("search"));
            search->lineEdit()->setProperty("tour", QStringLiteral("search"));
            pageFocus::markMainInput(search->lineEdit());
            col->addWidget(search);
        }
        col->addStretch(1);
        row->addWidget(page, 1);
        window->show();
        // Focus events reach only an active window.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
    }
};

} // namespace

class TestTour : public QObject {
    Q_OBJECT

    ConfigFolder m_dir;
    std::unique_ptr<Storage> m_storage;

    std::optional<QString> tourSetting()
    {
        return storageWait::value(
            *m_storage, [](Database &db) { return getSetting(db, QString::fromLatin1(kTourDoneKey)); });
    }

    bool due()
    {
        return storageWait::value(*m_storage, [](Database &db) { return shouldShowTour(db); });
    }

    static TourPopover *popoverOf(TourOverlay *tour) { return tour->popover(); }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::instance()->forceScheme(ColorScheme::Light);
        m_storage = std::make_unique<Storage>(
            [path = m_dir.filePath(QStringLiteral("qelbo.db"))] { return HostDatabase::open(path); });
    }

    void stepsOfEachRole_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("owner") << true
                               << QStringList { QStringLiteral(""), QStringLiteral("add-product"),
                                      QStringLiteral("receipt"), QStringLiteral("search"),
                                      QStringLiteral("filters"), QStringLiteral("list"),
                                      QStringLiteral("nav-pos"), QStringLiteral("nav-history"),
                                      QStringLiteral("nav-reports"), QStringLiteral("nav-settings") }
                               << QStringList { QStringLiteral("Добро пожаловать!"),
                                      QStringLiteral("Добавить товар"), QStringLiteral("Приход"),
                                      QStringLiteral("Поиск и сканер"), QStringLiteral("Фильтры"),
                                      QStringLiteral("Список товаров"), QStringLiteral("Касса"),
                                      QStringLiteral("История"), QStringLiteral("Отчёты"),
                                      QStringLiteral("Настройки") };
        QTest::newRow("cashier") << false
                                 << QStringList { QStringLiteral(""), QStringLiteral("search"),
                                        QStringLiteral("filters"), QStringLiteral("list"),
                                        QStringLiteral("nav-pos"), QStringLiteral("nav-history") }
                                 << QStringList { QStringLiteral("Добро пожаловать!"),
                                        QStringLiteral("Поиск и сканер"), QStringLiteral("Фильтры"),
                                        QStringLiteral("Список товаров"), QStringLiteral("Касса"),
                                        QStringLiteral("История") };
    }

    void stepsOfEachRole()
    {
        QFETCH(bool, owner);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, titles);
        const QList<TourStep> steps = tourSteps(owner);
        QStringList gotTargets, gotTitles;
        for (const TourStep &s : steps) {
            gotTargets << s.target;
            gotTitles << s.title;
            QVERIFY(!s.text.isEmpty());
        }
        QCOMPARE(gotTargets, targets);
        QCOMPARE(gotTitles, titles);
    }

    // Due until started once; a start counts, however the tour ends.
    void startingMarksTheTourDone()
    {
        QVERIFY(due());
        QCOMPARE(tourSetting(), std::nullopt);
        TourWindow w;
        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        QVERIFY(tour);
        QCOMPARE(tourSetting(), std::optional<QString>(QStringLiteral("1")));
        QVERIFY(!due());
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!tour);

        m_storage->run(
            this,
            [](Database &db) { setSetting(db, QString::fromLatin1(kTourDoneKey), QStringLiteral("yes")); },
            [] {}, [](const QString &) {});
        QVERIFY(due());
    }

    void walksThroughTheSteps()
    {
        TourWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), false);
        TourPopover *pop = popoverOf(tour);
        QCOMPARE(pop->progressText(), QStringLiteral("Шаг 1 из 6"));
        QCOMPARE(pop->titleText(), QStringLiteral("Добро пожаловать!"));
        QVERIFY(!pop->prevButton()->isEnabled());
        QCOMPARE(pop->nextButton()->text(), QStringLiteral("Далее"));
        QCOMPARE(pop->skipButton()->text(), QStringLiteral("Пропустить"));
        // The welcome step stands in the middle, without a hole.
        QVERIFY(tour->highlightRect().isNull());
        QVERIFY((pop->geometry().center() - tour->rect().center()).manhattanLength() <= 2);
        QVERIFY(pop->nextButton()->hasFocus());

        // The dimmed window, the control under the hole included, ignores the pointer.
        QTest::mouseClick(tour.data(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(tour->currentIndex(), 0);

        QTest::keyClick(pop->nextButton(), Qt::Key_Right);
        QCOMPARE(tour->currentIndex(), 1);
        QCOMPARE(pop->progressText(), QStringLiteral("Шаг 2 из 6"));
        QVERIFY(pop->prevButton()->isEnabled());
        QTest::keyClick(pop->nextButton(), Qt::Key_Left);
        QCOMPARE(tour->currentIndex(), 0);
        // "Назад" on the first step does nothing, neither does the left arrow.
        QTest::keyClick(pop->nextButton(), Qt::Key_Left);
        QCOMPARE(tour->currentIndex(), 0);

        for (int i = 1; i < 6; ++i)
            pop->nextButton()->click();
        QCOMPARE(pop->progressText(), QStringLiteral("Шаг 6 из 6"));
        QCOMPARE(pop->nextButton()->text(), QStringLiteral("Готово"));
        pop->nextButton()->click();
        QTRY_VERIFY(!tour);
    }

    // Each target is found when its step shows: the whole search frame, the scrolled-away list, the
    // sidebar item with the popover to its right; the highlighted control does not take clicks.
    void highlightsAndPlacesAroundTargets()
    {
        TourWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        TourPopover *pop = popoverOf(tour);
        const int m = TourOverlay::kHighlightMargin;

        pop->nextButton()->click(); // add-product: below, ends aligned
        QCOMPARE(tour->target(), w.addProduct);
        const QRect cut = w.rectOf(w.addProduct).adjusted(-m, -m, m, m);
        QCOMPARE(tour->highlightRect(), cut);
        QTRY_COMPARE(pop->geometry().top(), cut.bottom() + 1 + TourOverlay::kPopoverGap);
        // Both coordinates move together; the rounding may reach one a frame before the other.
        QTRY_COMPARE(pop->geometry().right(), cut.right());
        QCOMPARE(pop->width(), 340);
        QTest::mouseClick(tour.data(), Qt::LeftButton, {}, cut.center());
        QCOMPARE(w.clicks, 0);
        QCOMPARE(tour->currentIndex(), 1);

        pop->nextButton()->click();
        pop->nextButton()->click(); // search: the frame, not the bare text box
        QCOMPARE(tour->target(), w.search);
        QCOMPARE(tour->highlightRect(), w.rectOf(w.search).adjusted(-m, -m, m, m));
        QTRY_COMPARE(pop->geometry().left(), tour->highlightRect().left());

        pop->nextButton()->click();
        pop->nextButton()->click(); // list: out of view until scrolled to, at once
        QCOMPARE(tour->target(), w.list);
        QVERIFY(w.area->verticalScrollBar()->value() > 0);
        QVERIFY(w.window->rect().contains(w.rectOf(w.list).topLeft()));

        pop->nextButton()->click(); // nav-pos: to the right, tops aligned
        QCOMPARE(tour->target(), w.navPos);
        const QRect nav = tour->highlightRect();
        QTRY_COMPARE(pop->geometry().left(), nav.right() + 1 + TourOverlay::kPopoverGap);
        QTRY_COMPARE(pop->geometry().top(), nav.top());
        tour->finish();
        QTRY_VERIFY(!tour);
    }

    // Before the stock list has its controls, their steps still show, in the middle of the window.
    void missingTargetsGiveCentredSteps()
    {
        TourWindow w(false);
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        TourPopover *pop = popoverOf(tour);
        pop->nextButton()->click();
        QCOMPARE(pop->titleText(), QStringLiteral("Добавить товар"));
        QCOMPARE(tour->target(), nullptr);
        QVERIFY(tour->highlightRect().isNull());
        QTRY_VERIFY((pop->geometry().center() - tour->rect().center()).manhattanLength() <= 2);
        pop->skipButton()->click();
        QTRY_VERIFY(!tour);
    }

    void focusAfterTheTourEnds_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("withInput");
        for (const char *ending : { "Пропустить", "Escape", "Готово" }) {
            QTest::addRow("%s, page with its main input", ending) << QString::fromUtf8(ending) << true;
            QTest::addRow("%s, page without input", ending) << QString::fromUtf8(ending) << false;
        }
    }

    // However the tour ends, the keyboard lands where the page wants it, and no keyboard outline is
    // left on a sidebar item: before the tour Qt had passed the focus to "Остатки" as if by Tab.
    void focusAfterTheTourEnds()
    {
        QFETCH(QString, ending);
        QFETCH(bool, withInput);
        ShellWindow w(QStringLiteral("Анна"), withInput);
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QWidget *stockItem = w.sidebar->item(QStringLiteral("/stock"));
        // The window gives its first focusable widget the focus on its own; move it on and back.
        w.sidebar->item(QStringLiteral("/pos"))->setFocus(Qt::OtherFocusReason);
        stockItem->setFocus(Qt::TabFocusReason);
        QCOMPARE(shownOutlines(w.window.get()).size(), 1);

        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        TourPopover *pop = popoverOf(tour);
        if (ending == u"Escape") {
            QTest::keyClick(pop->nextButton(), Qt::Key_Escape);
        } else if (ending == u"Готово") {
            while (pop->nextButton()->text() != texts::tour::done())
                pop->nextButton()->click();
            QTest::keyClick(pop->nextButton(), Qt::Key_Return);
        } else {
            QTest::mouseClick(pop->skipButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!tour);
        QCoreApplication::processEvents();

        QWidget *focus = QApplication::focusWidget();
        if (withInput)
            QCOMPARE(focus, w.search->lineEdit());
        else
            QCOMPARE(focus, stockItem); // back where it was, handed over without a ring
        QCOMPARE(shownOutlines(w.window.get()), QStringList());
    }

    // While the tour runs the window's own keys do nothing (F2 would open another place under it);
    // its own keys still work, and afterwards the window's keys are back.
    void windowKeysWaitForTheTour()
    {
        ShellWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        int opened = 0;
        auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), w.window.get());
        connect(f2, &QShortcut::activated, this, [&] { ++opened; });
        int typed = 0;
        // Stands for the shell's window-wide handler, installed before the tour starts.
        struct KeyCounter : QObject {
            int *count;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3)
                    ++*count;
                return false;
            }
        } counter;
        counter.count = &typed;
        qApp->installEventFilter(&counter);

        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        TourPopover *pop = popoverOf(tour);
        QTest::keyClick(pop->nextButton(), Qt::Key_F2);
        QTest::keyClick(pop->nextButton(), Qt::Key_F3);
        QTest::keyClick(pop->nextButton(), Qt::Key_A);
        QCOMPARE(opened, 0);
        QCOMPARE(typed, 0);
        QCOMPARE(tour->currentIndex(), 0);
        QTest::keyClick(pop->nextButton(), Qt::Key_Right);
        QCOMPARE(tour->currentIndex(), 1);
        QTest::keyClick(pop->nextButton(), Qt::Key_Escape);
        QTRY_VERIFY(!tour);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(opened, 1);
        QVERIFY(typed > 0); // seen once for every widget the key travels through
        qApp->removeEventFilter(&counter);
    }

    // Sidebar items lie 2 px apart: the hole around one keeps a pixel of veil before its neighbours
    // and the full 4 px where there is room. In dark, the hole stands well above the veil.
    void highlightStaysInsideTheGap()
    {
        ShellWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        while (tour->target() != w.sidebar->item(QStringLiteral("/pos")))
            tour->next();
        auto rectOf = [&](const QString &route) {
            QWidget *item = w.sidebar->item(route);
            return QRect(item->mapTo(w.window.get(), QPoint()), item->size());
        };
        const QRect pos = rectOf(QStringLiteral("/pos"));
        const QRect cut = tour->highlightRect();
        QCOMPARE(cut.left(), pos.left() - 4);
        QCOMPARE(cut.right(), pos.right() + 4);
        QCOMPARE(cut.top(), pos.top() - 1);
        QCOMPARE(cut.bottom(), pos.bottom() + 1);
        QVERIFY(!cut.intersects(rectOf(QStringLiteral("/stock"))));
        QVERIFY(!cut.intersects(rectOf(QStringLiteral("/history"))));
        // Where nothing is near, the full margin: the search field.
        QCOMPARE(TourOverlay::highlightMargins(w.search), QMargins(4, 4, 4, 4));

        Theme::instance()->forceScheme(ColorScheme::Dark);
        QTest::qWait(TourOverlay::kMoveMs + 50);
        const QImage shot = w.window->grab().toImage();
        // The same sidebar surface inside the hole (right of the label) and under the veil below.
        const QPoint inside(pos.center().x() + 20, pos.center().y());
        const QPoint outside(inside.x(), rectOf(QStringLiteral("/reports")).bottom() + 40);
        QVERIFY2(lightnessAt(shot, inside) - lightnessAt(shot, outside) >= 20,
            qPrintable(QStringLiteral("inside %1, veil %2")
                           .arg(lightnessAt(shot, inside))
                           .arg(lightnessAt(shot, outside))));
        Theme::instance()->forceScheme(ColorScheme::Light);
        tour->finish();
    }

    // "Пропустить": text alone in muted colour, no frame and no fill, 4 px beside its text, the
    // text starting where the title's text starts.
    void skipButtonIsQuiet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void skipButtonIsQuiet()
    {
        QFETCH(bool, dark);
        Theme::instance()->forceScheme(dark ? ColorScheme::Dark : ColorScheme::Light);
        ShellWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
        TourPopover *pop = popoverOf(tour);
        QAbstractButton *skip = pop->skipButton();
        QCOMPARE(skip->height(), Theme::hSm);
        const QImage image = pop->grab().toImage();
        const QColor surface = Theme::color(Token::Surface);
        const QColor muted = Theme::color(Token::Muted);
        const QRect button(skip->mapTo(pop, QPoint()), skip->size());

        // Columns holding ink (anything not the surface) in a band of the popover.
        auto firstInk = [&](int top, int bottom) {
            for (int x = 0; x < image.width(); ++x) {
                for (int y = top; y <= bottom; ++y) {
                    if (QColor(image.pixel(x, y)) != surface)
                        return x;
                }
            }
            return -1;
        };
        QWidget *title = pop->findChild<QWidget *>(QStringLiteral("tourTitle"));
        const QRect titleRect(title->mapTo(pop, QPoint()), title->size());
        const int titleInk = firstInk(titleRect.top(), titleRect.bottom());
        const int skipInk = firstInk(button.top(), button.bottom());
        QVERIFY2(qAbs(titleInk - skipInk) <= 1,
            qPrintable(QStringLiteral("title ink at %1, skip ink at %2").arg(titleInk).arg(skipInk)));
        QVERIFY2(skipInk - button.left() >= 4 && skipInk - button.left() <= 5,
            qPrintable(QStringLiteral("text %1 px inside the button").arg(skipInk - button.left())));
        QVERIFY(button.right() - 4 >= skipInk);

        // No frame, no fill: the button's edges are the surface; its strongest ink is muted.
        for (int x = button.left(); x <= button.right(); ++x) {
            QCOMPARE(QColor(image.pixel(x, button.top())), surface);
            QCOMPARE(QColor(image.pixel(x, button.bottom())), surface);
        }
        int strongest = -1;
        QColor ink;
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x) {
                const QColor c(image.pixel(x, y));
                const int distance = qAbs(c.lightness() - surface.lightness());
                if (distance > strongest) {
                    strongest = distance;
                    ink = c;
                }
            }
        }
        QVERIFY2(qAbs(ink.red() - muted.red()) <= 12 && qAbs(ink.green() - muted.green()) <= 12
                && qAbs(ink.blue() - muted.blue()) <= 12,
            qPrintable(ink.name() + QStringLiteral(" is not muted ") + muted.name()));
        tour->finish();
        Theme::instance()->forceScheme(ColorScheme::Light);
    }

    // For looking at, not for checking: with QELBO_SCREENSHOTS naming a folder, the tour over the
    // real sidebar is written there as PNG files in both schemes.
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
            ShellWindow w(QStringLiteral("Анна-Мария Константинопольская-Преображенская"));
            QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
            auto shot = [&](const QString &name) {
                QTest::qWait(450);
                QVERIFY(w.window->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, suffix)));
            };
            QPointer<TourOverlay> tour = startTour(*m_storage, w.window.get(), true);
            shot(QStringLiteral("tour-welcome"));
            for (int i = 0; i < 6; ++i)
                tour->next();
            shot(QStringLiteral("tour-nav-pos"));
            tour->popover()->skipButton()->click();
            QTRY_VERIFY(!tour);
            shot(QStringLiteral("tour-ended"));
        }
        Theme::instance()->forceScheme(ColorScheme::Light);
    }
};

QTEST_MAIN(TestTour)
#include "tst_tour.moc"
