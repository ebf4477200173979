/*
 * Declares a widget parented to a window, with one argument-free signal.
 */
#pragma once

#include <QWidget>

class LowStockAlert : public QWidget {
    Q_OBJECT
public:
    LowStockAlert(qint64 count, QWidget *window);
    void open();

Q_SIGNALS:
    void showRequested();
};
