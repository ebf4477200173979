#pragma once

#include "gui/shell/page_context.h"

#include <QWidget>

// The movement history.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(const PageContext &context, QWidget *parent = nullptr);

private:
    PageContext m_context;
};
