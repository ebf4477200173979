#pragma once

#include "gui/shell/page_context.h"

#include "core/storage/storage.h"

#include <QWidget>

class Button;
class DataTable;
class DateRangeInput;
class EmptyState;
class QStackedLayout;
class ShiftsModel;
class WorkbookExport;

// The owner's list of cash shifts of a range of days, the latest first, with every shift's figures
// and the difference its close found; "Экспорт в Excel" writes the list as shown.
class ShiftsPage : public QWidget {
    Q_OBJECT
public:
    explicit ShiftsPage(const PageContext &context, QWidget *parent = nullptr);

    DateRangeInput *rangeInput() const { return m_range; }
    DataTable *table() const { return m_table; }
    ShiftsModel *model() const { return m_model; }
    Button *exportButton() const { return m_export; }
    WorkbookExport *workbookExport() const { return m_workbook; }
    bool showsEmptyState() const;

Q_SIGNALS:
    void loaded();

private:
    void load();
    void exportWorkbook();

    PageContext m_context;
    QString m_from;
    QString m_to;
    LoadTicket m_ticket;
    DateRangeInput *m_range;
    Button *m_export;
    QStackedLayout *m_stack;
    DataTable *m_table;
    ShiftsModel *m_model;
    EmptyState *m_empty;
    WorkbookExport *m_workbook;
};
