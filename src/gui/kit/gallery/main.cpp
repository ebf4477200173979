// A development window with every kit component, to look at the kit while changing it.
#include "gui/kit/gallery/kit_gallery.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The theme is touched once the application object exists and before the first widget, because
    // each Button connects to its changed signal and reads its metrics while being built.
    Theme::instance();

    // Declared after app, so it is destroyed first, along with its child widgets. The widgets
    // created below without a parent are adopted by this window through its layout, or by the
    // scroll area.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qelbo kit"));
    window.setProperty("themeRole", QStringLiteral("window"));
    window.resize(1360, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto *light = new Button(QStringLiteral("Light"));
    auto *dark = new Button(QStringLiteral("Dark"));
    auto *system = new Button(QStringLiteral("System"));
    auto *modal = new Button(QStringLiteral("Modal + toasts"));
    auto *drawer = new Button(QStringLiteral("Drawer"));
    for (Button *b : { light, dark, system, modal, drawer }) {
        b->setSize(Button::Size::Sm);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    auto *scroll = new QScrollArea;
    // Lets the gallery follow the viewport's width; otherwise it would stay at its own size and
    // ignore window resizing.
    scroll->setWidgetResizable(true);
    auto *gallery = new KitGallery;
    scroll->setWidget(gallery);
    layout->addWidget(scroll, 1);

    QObject::connect(
        light, &QPushButton::clicked, [] { Theme::instance()->forceScheme(ColorScheme::Light); });
    QObject::connect(dark, &QPushButton::clicked, [] { Theme::instance()->forceScheme(ColorScheme::Dark); });
    QObject::connect(system, &QPushButton::clicked, [] { Theme::instance()->forceScheme(std::nullopt); });
    QObject::connect(modal, &QPushButton::clicked, gallery, &KitGallery::showModalAndToasts);
    // showDrawer returns the drawer, but a signal connection discards a slot's return value.
    QObject::connect(drawer, &QPushButton::clicked, gallery, &KitGallery::showDrawer);
    window.show();
    return app.exec();
}
