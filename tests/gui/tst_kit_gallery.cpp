// Renders the kit gallery in both schemes to PNG files (QELBO_KIT_SHOTS, else the working folder) so
// that anyone can look at the whole kit, and checks that the pictures really are in their scheme.
#include "gui/kit/gallery/kit_gallery.h"
#include "gui/kit/popups/drawer.h"
#include "gui/kit/style/theme.h"
#include "support/scheme_rows.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

class TestKitGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestKitGallery::render_data()
{
    schemeRows::add();
}

void TestKitGallery::render()
{
    const ColorScheme colorScheme = schemeRows::force();
    const QString name = schemeRows::name(colorScheme);
    QString dir = qEnvironmentVariable("QELBO_KIT_SHOTS");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QVERIFY(QDir().mkpath(dir));

    KitGallery gallery;
    gallery.resize(1360, gallery.sizeHint().height());
    gallery.show();
    QApplication::setActiveWindow(&gallery);
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    QTest::qWait(50);

    QStringList failed;
    auto shoot = [&](const QString &suffix) {
        // Let the opening animations finish before the picture is taken.
        QTest::qWait(400);
        for (QObject *child : gallery.children()) {
            if (auto *overlay = qobject_cast<Overlay *>(child))
                if (!QTest::qWaitFor([overlay] { return overlay->isSettled(); }, 5000))
                    failed << QStringLiteral("overlay never settled");
        }
        QImage image = gallery.grab().toImage();
        const QString path = QDir(dir).filePath(QStringLiteral("kit_gallery_%1%2.png").arg(name, suffix));
        if (!image.save(path))
            failed << path;
        return image;
    };

    const QImage page = shoot(QString());
    QVERIFY(!page.isNull());
    // The page background is the scheme's bg token.
    QCOMPARE(page.pixelColor(4, 4).rgb(), Theme::tokenColor(Token::Bg, colorScheme).rgb());

    gallery.openFloatingStates();
    shoot(QStringLiteral("_open"));
    gallery.closeFloatingStates();

    gallery.showModalAndToasts();
    const QImage modal = shoot(QStringLiteral("_modal"));
    // Behind the modal the page is veiled.
    QVERIFY(modal.pixel(4, 4) != page.pixel(4, 4));
    for (QObject *child : gallery.children()) {
        if (auto *overlay = qobject_cast<Overlay *>(child))
            delete overlay;
    }

    Drawer *drawer = gallery.showDrawer();
    shoot(QStringLiteral("_drawer"));
    QCOMPARE(drawer->panel()->width(), 640);
    delete drawer;
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestKitGallery)
#include "tst_kit_gallery.moc"
