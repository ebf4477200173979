#pragma once

#include "gui/shell/page_context.h"

#include <QWidget>

// The stock list, the home screen.
class StockPage : public QWidget {
    Q_OBJECT
public:
    explicit StockPage(const PageContext &context, QWidget *parent = nullptr);

private:
    PageContext m_context;
};
