#pragma once

#include "gui/returns/return_drawer.h"
#include "gui/shell/page_context.h"

#include "core/storage/report_queries.h"
#include "core/storage/storage.h"

#include <QPointer>
#include <QWidget>

class Button;
class Card;
class DataTable;
class DateRangeInput;
class EmptyState;
class HistoryModel;
class PageHead;

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class SelectInput;
class WorkbookExport;

// The movement history, newest first, for a range of days and optionally one kind of movement.
// Owners and cashiers alike; nothing on it changes anything. The table holds the newest 1 000 movements
// and says so when the period has more; "Экспорт в Excel" writes every movement of the period.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(const PageContext &context, QWidget *parent = nullptr);
    ~HistoryPage() override;

    QString from() const { return m_from; }
    QString to() const { return m_to; }
    QString kind() const { return m_kind; }

    DateRangeInput *rangeInput() const { return m_range; }
    SelectInput *kindSelect() const { return m_kindSelect; }
    DataTable *table() const { return m_table; }
    HistoryModel *model() const { return m_model; }
    EmptyState *emptyState() const { return m_empty; }
    // Below the table: how many of the period's movements it shows, or the export's progress.
    QLabel *noteLabel() const { return m_note; }
    // The movements of the period, as last counted (the table's rows when they are all of them).
    qint64 periodTotal() const { return m_total; }
    Button *exportButton() const { return m_export; }
    WorkbookExport *workbookExport() const { return m_workbook; }
    bool showsEmptyState() const;
    // The return of the sale behind a clicked row, while it is open.
    ReturnDrawer *returnDrawer() const { return m_returnDrawer; }

Q_SIGNALS:
    // An answer was applied to the table, or a load failed (the table then stays as it was).
    void loaded();
    void loadFailed(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The period, the kind and the export beside the title when they fit, else on a row of their own.
    void placeControls();

    // The head with its filters, then the card with the table and the note under it.
    void buildHead(QVBoxLayout *layout);
    void buildList(QVBoxLayout *layout);
    void load();
    struct Answer;
    void apply(const QList<MovementRow> &rows, qint64 total);
    void showNote();
    MovementFilter filter() const;
    void exportWorkbook();
    void offerReturn(int row);
    void openReturn(qint64 saleId);

    PageContext m_context;
    QString m_from;
    QString m_to;
    QString m_kind;
    LoadTicket m_ticket;
    qint64 m_total = 0;

    PageHead *m_head;
    QWidget *m_controls;
    bool m_controlsWrapped = false;
    DateRangeInput *m_range;
    SelectInput *m_kindSelect;
    Button *m_export;
    Card *m_card;
    QStackedLayout *m_stack;
    DataTable *m_table;
    HistoryModel *m_model;
    EmptyState *m_empty;
    QLabel *m_note;
    WorkbookExport *m_workbook;
    QPointer<ReturnDrawer> m_returnDrawer;
};
