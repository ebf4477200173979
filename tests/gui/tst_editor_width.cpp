// The product editor's drawer keeps everything it shows inside its own width: a long line of the
// recent movements wraps, and the changes and the right column of the variant cards stay in view,
// at the application's size and at the smallest window.

#include "core/storage/catalogue_repository.h"
#include "gui/catalogue/product_editor.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/drawer.h"
#include "support/catalogue_env.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestEditorWidth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longMovementLine_data();
    void longMovementLine();
    void drawerBodyAsWideAsThePanel();
};

namespace {

// The widgets of the body that stick out of the drawer's visible width, by class and text.
QStringList outside(QWidget *body, QWidget *viewport)
{
    QStringList result;
    for (QWidget *w : body->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(body) || w->width() == 0)
            continue;
        const int left = w->mapTo(viewport, QPoint(0, 0)).x();
        if (left < 0 || left + w->width() > viewport->width()) {
            auto *label = qobject_cast<QLabel *>(w);
            result << QString::fromLatin1(w->metaObject()->className()) + u' '
                    + (label ? label->text() : w->objectName()) + u" @ %1+%2"_s.arg(left).arg(w->width());
        }
    }
    return result;
}

} // namespace

void TestEditorWidth::longMovementLine_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1024x640") << QSize(1024, 640);
}

void TestEditorWidth::longMovementLine()
{
    QFETCH(QSize, window);
    CatalogueEnv env;
    ProductRecord p;
    p.title = u"Гарри Поттер и философский камень"_s;
    p.variants = { { 0, u"Основной"_s, {}, u"9785389077881"_s, 50000, 89000 },
        { 0, u"Подарочное издание в футляре с иллюстрациями"_s, {}, u"9785389077898"_s, 150000, 249000 } };
    const qint64 id = saveProduct(*env.data.db, p);
    const QList<qint64> variants = env.data.variantIds(id);
    env.data.addMovement(variants.at(0), 12, u"receipt"_s);
    env.data.addMovement(variants.at(1), -1250.125, u"writeoff"_s, {}, u"count"_s);
    env.data.addMovement(variants.at(0), -1, u"writeoff"_s, {}, u"count"_s);

    QWidget *host = env.makeWindow();
    host->resize(window);
    env.show();
    auto *editor = new ProductEditor(env.context(true), id, {}, host);
    QSignalSpy loaded(editor, &ProductEditor::productLoaded);
    editor->open();
    QTRY_COMPARE(loaded.size(), 1);
    QTRY_VERIFY(editor->recentSection()->isVisibleTo(editor));
    QCOMPARE(editor->recentLines().size(), 3);
    editor->recentSection()->setOpen(true);
    editor->variantsSection()->setOpen(true);
    QTest::qWait(300); // the drawer's entrance and the sections' layout

    QWidget *body = editor->body();
    auto *scroll = qobject_cast<QScrollArea *>(body->parentWidget()->parentWidget());
    QVERIFY(scroll);
    QWidget *viewport = scroll->viewport();
    QCOMPARE_LE(body->width(), viewport->width());
    const QStringList out = outside(body, viewport);
    QVERIFY2(out.isEmpty(), qPrintable(out.join(u"; "_s)));
    // The dates and the changes are whole; the long line of kind, reason and variant wraps.
    for (QWidget *row : body->findChildren<QWidget *>(u"recentRow"_s)) {
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 3);
        for (QLabel *label : labels) {
            QCOMPARE_GE(label->width(), label->minimumSizeHint().width());
            if (label->wordWrap())
                QCOMPARE_GE(label->height(), label->heightForWidth(label->width()));
        }
    }
    // The variant cards' right column (sale and purchase prices) is in view.
    for (int i = 0; i < 2; ++i) {
        for (TextInput *input : editor->cardInputs(i)) {
            const int right = input->mapTo(viewport, QPoint(input->width(), 0)).x();
            QCOMPARE_LE(right, viewport->width());
        }
    }

    const QString folder = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The variants' prices and the movements in the picture.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        QTest::qWait(100);
        const QString name = u"editor-movements-%1x%2-%3.png"_s.arg(window.width())
                                 .arg(window.height())
                                 .arg(scheme == ColorScheme::Light ? u"light"_s : u"dark"_s);
        QVERIFY(host->grab().save(QDir(folder).filePath(name)));
    }
    Theme::instance()->forceScheme(ColorScheme::Light);
}

// Whatever a body holds, it is laid out in the panel's width, never pushed past its edge.
void TestEditorWidth::drawerBodyAsWideAsThePanel()
{
    QWidget host;
    host.resize(1024, 640);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    Drawer drawer(&host, u"Ширина"_s);
    auto *line = new QLabel(u"Списание · Корректировка по инвентаризации · "_s.repeated(6));
    drawer.addBodyWidget(line);
    drawer.open();
    QTest::qWait(250);
    QWidget *body = drawer.body();
    auto *scroll = qobject_cast<QScrollArea *>(body->parentWidget()->parentWidget());
    QVERIFY(scroll);
    QCOMPARE(body->width(), scroll->viewport()->width());
    QCOMPARE_LE(line->mapTo(scroll->viewport(), QPoint(line->width(), 0)).x(), scroll->viewport()->width());
}

QTEST_MAIN(TestEditorWidth)
#include "tst_editor_width.moc"
