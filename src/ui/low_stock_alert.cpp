/*
 * Passes the window to QWidget as the parent, which owns the widget.
 */
#include "ui/low_stock_alert.h"

LowStockAlert::LowStockAlert(qint64, QWidget *window) : QWidget(window) { }

void LowStockAlert::open() { }
