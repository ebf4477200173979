#pragma once

#include "gui/shell/page_context.h"

#include <QWidget>

// The shop's settings (owners only).
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(const PageContext &context, QWidget *parent = nullptr);

private:
    PageContext m_context;
};
