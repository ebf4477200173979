/*
 * Checks Qt's own file dialog as the program dresses it: its colours under a pinned scheme, its
 * Russian wording, its detailed list, and the folder a chooser starts in. The colour test releases
 * any pin, plays a light or dark system, pins a scheme, then measures rendered pixels as well as
 * palette entries. The tests share the Theme singleton and one temporary directory, whose folder
 * and files the list test looks up by name. The start folder test instead swaps the environment
 * for a home of its own and puts it back.
 */
#include "core/base/app_info.h"
#include "gui/kit/popups/system_dialogs.h"
#include "gui/kit/style/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

// Makes ColorScheme a Qt meta type, which the data table relies on to carry it from addColumn to
// QFETCH.
Q_DECLARE_METATYPE(ColorScheme)

using namespace Qt::StringLiterals;

namespace {

// The word ends up in data row names and screenshot file names, so changing it renames both.
QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The mean lightness of what the widget paints, 0..255.
int meanLightness(QWidget *widget)
{
    // RGB32 has no alpha channel, so each pixel read below counts as an opaque colour.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Summed in 64 bits: a white 800 by 500 image already gives 400000 * 255 = 102000000, and
    // larger or high-density grabs come nearer to the limit of int.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    }
    // A null image is sorted out before the division, whose divisor would be zero. The mean is
    // truncated: two pixels of 0 and 255 give 127.
    return image.isNull() ? -1 : int(sum / (qint64(image.width()) * image.height()));
}

// What a platform in the given appearance sets: the application palette and, as some platform themes
// do, entries of its own for buttons and combo boxes.
void simulateSystem(const QPalette &platform, ColorScheme scheme)
{
    // Works on a copy of the palette passed in, so one data row's dark colours do not carry over
    // into the next. For a light system no colour is replaced.
    QPalette p = platform;
    if (scheme == ColorScheme::Dark) {
        // Without a colour group, setColor writes the active, inactive and disabled groups alike,
        // so losing the focus does not bring a light colour back.
        p.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            p.setColor(role, QColor(0xee, 0xee, 0xee));
    }
    QApplication::setPalette(p);
    // A palette set for a class wins over the general one for that class and its subclasses. A
    // theme that replaced only the application palette would leave buttons and combo boxes in
    // these colours.
    QApplication::setPalette(p, "QAbstractButton");
    QApplication::setPalette(p, "QComboBox");
}

} // namespace

// Qt's own file dialog (the choosers for export, import and scanning from an image) under a pinned
// colour scheme, with the system's appearance either way: every control on it takes the scheme.
class TestFileDialogTheme : public QObject {
    Q_OBJECT

    QPalette m_platform;
    // Lives as long as the test object and is then removed with its contents, so files made by one
    // test are still there for the next.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // The order matters: the platform's palette is saved before the theme is first asked for, so
    // m_platform holds the system's colours and not the theme's.
    void initTestCase()
    {
        qunsetenv("QELBO_SCHEME");
        m_platform = QGuiApplication::palette();
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("Копии")));
        QFile file(m_dir.filePath(QStringLiteral("остатки.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        Theme::instance();
    }

    void controlsFollowThePinnedScheme_data()
    {
        QTest::addColumn<ColorScheme>("system");
        QTest::addColumn<ColorScheme>("pinned");
        for (const ColorScheme system : { ColorScheme::Light, ColorScheme::Dark }) {
            for (const ColorScheme pinned : { ColorScheme::Light, ColorScheme::Dark }) {
                // Gives four rows, named like "dark on a light system". The strings behind
                // qPrintable live until the end of the statement, long enough for addRow to format
                // them.
                QTest::addRow(
                    "%s on a %s system", qPrintable(schemeName(pinned)), qPrintable(schemeName(system)))
                    << system << pinned;
            }
        }
    }

    void controlsFollowThePinnedScheme()
    {
        QFETCH(ColorScheme, system);
        QFETCH(ColorScheme, pinned);
        Theme *theme = Theme::instance();
        // A failed check leaves a row early with its scheme still pinned, so each row starts by
        // releasing the pin. Otherwise the theme could not be seen to follow the simulated system.
        theme->forceScheme(std::nullopt);
        simulateSystem(m_platform, system);
        QTRY_COMPARE(theme->scheme(), system);
        theme->forceScheme(pinned);
        QCOMPARE(theme->scheme(), pinned);
        const bool dark = pinned == ColorScheme::Dark;

        QFileDialog dialog(
            nullptr, QStringLiteral("Сохранить отчёт"), m_dir.path(), QStringLiteral("Excel (*.xlsx)"));
        // The widgets measured below exist only in Qt's own dialog; a native one would give
        // findChildren nothing to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QStringLiteral("отчёт.xlsx"));
        dialog.resize(800, 500);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(!dialog.findChildren<QAbstractItemView *>().isEmpty());

        // Each control is drawn on the scheme's side of the middle, its text on the other.
        QList<QWidget *> controls;
        // isVisible is also false for a child of a hidden parent, so controls the dialog keeps out
        // of sight are not measured. Tool buttons are not QPushButtons and stay out as well.
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (w->isVisible()
                && (qobject_cast<QComboBox *>(w) || qobject_cast<QPushButton *>(w)
                    || qobject_cast<QLineEdit *>(w) || qobject_cast<QHeaderView *>(w)))
                controls << w;
        }
        // Without a minimum, the loop below would pass with nothing to measure.
        QVERIFY(controls.size() >= 6); // two combo boxes, two buttons, the name field, the list's header
        for (QWidget *w : std::as_const(controls)) {
            const QByteArray what = QByteArray(w->metaObject()->className()) + ' ' + w->objectName().toUtf8();
            const int lightness = meanLightness(w);
            // A mean from 110 to 150 fails in both schemes, which catches a half-repainted
            // control: equal areas of 53 and 240 average 146.
            QVERIFY2(dark ? lightness < 110 : lightness > 150,
                what + " lightness " + QByteArray::number(lightness));
            if (qobject_cast<QHeaderView *>(w))
                continue;
            const QPalette p = w->palette();
            // Text fields are filled with Base and written in Text, while buttons and combo boxes
            // use Button and ButtonText, so each is checked by its own pair.
            const QPalette::ColorRole back = qobject_cast<QLineEdit *>(w) ? QPalette::Base : QPalette::Button;
            const QPalette::ColorRole text
                = qobject_cast<QLineEdit *>(w) ? QPalette::Text : QPalette::ButtonText;
            // The difference is absolute because the text is the darker of the two in one scheme
            // and the lighter in the other. The next check settles which side the background is
            // on.
            QVERIFY2(std::abs(p.color(back).lightness() - p.color(text).lightness()) > 120, what);
            QVERIFY2(dark == (p.color(back).lightness() < 128), what);
        }
        QCOMPARE(meanLightness(&dialog) < 128, dark);

        // The combo box's list opens in a window of its own.
        auto *lookIn = dialog.findChild<QComboBox *>(QStringLiteral("lookInCombo"));
        QVERIFY(lookIn);
        lookIn->showPopup();
        // The view's window is the popup itself, which the grab of the dialog does not include.
        QWidget *popup = lookIn->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(meanLightness(popup) < 128, dark);
        QCOMPARE(lookIn->view()->palette().color(QPalette::Text), Theme::color(Token::Text));

        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            const QString name
                = QStringLiteral("file-dialog-%1-on-%2").arg(schemeName(pinned), schemeName(system));
            // Taken while the list is still open. Without screenshots, the call after this block
            // is the one that closes it.
            QVERIFY(popup->grab().save(QDir(folder).filePath(name + QStringLiteral("-popup.png"))));
            lookIn->hidePopup();
            QVERIFY(dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
        }
        lookIn->hidePopup();
        dialog.close();

        // Following the system again gives the platform's palette back.
        theme->forceScheme(std::nullopt);
        // Compared with the palette saved in initTestCase, not with the one simulateSystem
        // applied, on the dark system's rows too.
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), m_platform.color(QPalette::Window));
        QCOMPARE(QGuiApplication::palette().color(QPalette::Button), m_platform.color(QPalette::Button));
    }

    // Qt's own words on the dialog come from its translations, as the program installs them.
    void speaksRussian()
    {
        // Installed before the dialogs are built, so their labels and buttons are made with the
        // translation in place.
        QVERIFY(installQtTranslation(*QCoreApplication::instance()));
        for (const QFileDialog::AcceptMode mode : { QFileDialog::AcceptOpen, QFileDialog::AcceptSave }) {
            QFileDialog dialog(nullptr, QStringLiteral("Импорт"), m_dir.path());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(mode);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QStringList words;
            for (const QLabel *label : dialog.findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty())
                    words << label->text();
            }
            for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
                if (button->isVisible() && !button->text().isEmpty())
                    words << button->text();
            }
            QVERIFY2(words.size() >= 5, qPrintable(words.join(u'|'))); // three labels, two buttons
            // Two Latin letters in a row count as untranslated text: "Cancel" fails, while a
            // single letter passes.
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
            for (const QString &word : std::as_const(words))
                QVERIFY2(!word.contains(latin), qPrintable(words.join(u'|')));
            // The list is searched for the whole string, so the button must read exactly this,
            // without a mnemonic's ampersand.
            QVERIFY2(words.contains(QStringLiteral("Отмена")), qPrintable(words.join(u'|')));
        }
    }

    // The list's sizes and dates in Russian whatever the desktop's locale, and every column but the
    // names as wide as what it shows.
    void listInRussianWithColumnsThatFit()
    {
        QVERIFY(installQtTranslation(*QCoreApplication::instance()));
        QFile file(m_dir.filePath(QStringLiteral("продажи за декабрь.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(18176, 'x')); // 17.75 KiB
        // Closed before the dialog reads the folder, so the size on disk is complete.
        file.close();
        QFileDialog dialog(nullptr, QStringLiteral("Импорт"), m_dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        systemDialogs::prepare(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list && list->isVisible());
        QAbstractItemModel *model = list->model();
        QModelIndex name;
        // Qt's file system model fills in the background, hence the polling. With no match yet,
        // value(0) gives an invalid index and the search runs again.
        QTRY_VERIFY((name = model
                                ->match(model->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                    file.fileName().section(u'/', -1), 1, Qt::MatchExactly)
                                .value(0))
                        .isValid());
        // Columns of the file system model: 0 name, 1 size, 2 type, 3 date modified.
        const QString size = name.siblingAtColumn(1).data().toString();
        const QModelIndex copies = model
                                       ->match(model->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                           QStringLiteral("Копии"), 1, Qt::MatchExactly)
                                       .value(0);
        QVERIFY(copies.isValid());
        QCOMPARE(copies.siblingAtColumn(2).data().toString(), u"Папка"_s);
        const QString date = name.siblingAtColumn(3).data().toString();
        // 18176 / 1024 = 17.75, rounded to 17,8, with a decimal comma and a no-break space before
        // the unit. Units of 1000 bytes would give 18,2.
        QCOMPARE(size, u"17,8\u00a0КБ"_s);
        QVERIFY2(size.contains(u',') && !size.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
            qPrintable(size));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}$"))
                     .match(date)
                     .hasMatch(),
            qPrintable(date));
        QHeaderView *header = list->header();
        QTRY_VERIFY(header->sectionSize(1) > 0);
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            // QTreeView makes sizeHintForColumn protected, while the base class has it public; the
            // call is virtual, so the tree's own version still runs. A column needs the wider of
            // its cells and its heading: 70 and 90 make 90.
            const int needed = std::max(static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column),
                header->sectionSizeHint(column));
            QVERIFY2(header->sectionSize(column) >= needed,
                qPrintable(QStringLiteral("column %1: %2 < %3")
                               .arg(column)
                               .arg(header->sectionSize(column))
                               .arg(needed)));
        }
        // The buttons over the list carry the kit's icons, drawn in the text colour only.
        for (const char *buttonName :
            { "backButton", "forwardButton", "toParentButton", "newFolderButton" }) {
            auto *button = dialog.findChild<QToolButton *>(QLatin1String(buttonName));
            QVERIFY2(button, buttonName);
            const QImage icon = button->icon().pixmap(16, 16).toImage();
            int drawn = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    // Skips the soft edges of the drawing, where rounding at low alpha can shift
                    // the colour away from the exact value compared below.
                    if (icon.pixelColor(x, y).alpha() < 200)
                        continue;
                    ++drawn;
                    QCOMPARE(icon.pixelColor(x, y).rgb(), Theme::color(Token::Text).rgb());
                }
            }
            // An empty icon would pass the colour check with no pixel compared.
            QVERIFY2(drawn >= 4, buttonName);
        }
        // The last column must end exactly at the viewport's edge, with neither a gap nor a part
        // to scroll to: a position of 620 and a width of 150 need a viewport of 770.
        QTRY_COMPARE(
            header->sectionViewportPosition(header->count() - 1) + header->sectionSize(header->count() - 1),
            header->viewport()->width());
        const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
                // The loop ends with the dark scheme pinned; cleanupTestCase pins the light one.
                Theme::instance()->forceScheme(scheme);
                QVERIFY(dialog.grab().save(QDir(folder).filePath(
                    QStringLiteral("file-dialog-list-%1.png").arg(schemeName(scheme)))));
            }
        }
    }

    // A chooser starts in Downloads, else Documents, else the home folder: never the working folder.
    void startsInDownloadsElseDocumentsElseHome_data()
    {
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<bool>("documents");
        // Relative to the test's home folder; an empty string stands for the home folder itself.
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << true << true << QStringLiteral("Downloads");
        QTest::newRow("documents only") << false << true << QStringLiteral("Documents");
        QTest::newRow("neither") << false << false << QString();
    }

    void startsInDownloadsElseDocumentsElseHome()
    {
        QFETCH(bool, downloads);
        QFETCH(bool, documents);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // On Linux, QStandardPaths reads user-dirs.dirs from here. Left alone, the user's own
        // settings could name other folders than those made below.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        if (downloads)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Downloads")));
        if (documents)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        const QString folder = systemDialogs::startFolder();
        // Restored before the comparisons, since a failing one leaves the function at once.
        qputenv("HOME", oldHome);
        // qgetenv gives a null array for an unset variable; writing that back would leave the
        // variable set but empty.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(QDir(folder), QDir(expected.isEmpty() ? home.path() : home.filePath(expected)));
        QVERIFY(QDir(folder) != QDir::current());
    }

    void cleanupTestCase() { Theme::instance()->forceScheme(ColorScheme::Light); }
};

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestFileDialogTheme)
#include "tst_file_dialog_theme.moc"
