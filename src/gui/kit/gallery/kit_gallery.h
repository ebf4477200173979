#pragma once

#include <QWidget>

#include <functional>

class Drawer;
class Modal;
class QVBoxLayout;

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
    void buttonVariants(QVBoxLayout *l);
    void buttonStates(QVBoxLayout *l);
    QWidget *inputs();
    void textInputs(QVBoxLayout *l);
    void formGrids(QVBoxLayout *l);
    QWidget *choices();
    void selectInputs(QVBoxLayout *l);
    void popoverButton(QVBoxLayout *l);
    QWidget *containers();
    QWidget *pageElements();

    QList<std::function<void()>> m_openers;
    QList<std::function<void()>> m_closers;
};
