#pragma once

#include "gui/shell/page_context.h"

#include <QWidget>

// The reports (owners only).
class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(const PageContext &context, QWidget *parent = nullptr);

private:
    PageContext m_context;
};
