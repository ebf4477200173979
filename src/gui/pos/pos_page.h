#pragma once

#include "gui/shell/page_context.h"

#include <QWidget>

// The point of sale.
class PosPage : public QWidget {
    Q_OBJECT
public:
    explicit PosPage(const PageContext &context, QWidget *parent = nullptr);

private:
    PageContext m_context;
};
