#pragma once

#include <QWidget>

#include <functional>

class Drawer;
class Modal;

// Every kit component in its states, on one page, for looking at the kit in both schemes. The page is
// a top-level widget of its own so that popovers, tooltips and overlays open over it.
class KitGallery : public QWidget {
    Q_OBJECT
public:
    explicit KitGallery(QWidget *parent = nullptr);

    // Open states that only exist over the page: an open select list, menu, popover and tooltip.
    void openFloatingStates();
    void closeFloatingStates();
    // A modal (the confirm question) with toasts stacked at the bottom.
    void showModalAndToasts();
    // A wide drawer with a form and a footer.
    Drawer *showDrawer();

private:
    QWidget *buttons();
    QWidget *inputs();
    QWidget *choices();
    QWidget *containers();
    QWidget *pageElements();

    QList<std::function<void()>> m_openers;
    QList<std::function<void()>> m_closers;
};
