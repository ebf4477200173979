#pragma once

#include "gui/shell/page_context.h"

#include <QPointer>
#include <QWidget>

class Card;
class Tabs;

// The owner's reference data: categories, suppliers, custom fields, the catalogue's import and export,
// the shop's details with the tour replay, the backup copies and where the data live. It opens on categories
// every time; a tab's panel is made when the tab is chosen and loads its list then, so nothing of a panel
// outlives leaving it.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(const PageContext &context, QWidget *parent = nullptr);

    Tabs *tabs() const { return m_tabs; }
    // The panel of the chosen tab (CategoriesPanel, SuppliersPanel, CustomFieldsPanel, ExchangePanel,
    // ShopPanel, BackupsPanel, DatabasePanel).
    QWidget *currentPanel() const { return m_panel; }
    // Chooses a tab as a click would.
    void choose(const QString &tab);

Q_SIGNALS:
    // "Показать обучение": the shell opens the stock list and starts the tour over it.
    void tourReplayRequested();
    // The data were replaced by a backup copy: the shell signs out.
    void databaseRestored();

private:
    void showPanel(const QString &tab);

    PageContext m_context;
    Tabs *m_tabs;
    QPointer<QWidget> m_panel;
};
