#pragma once

#include "gui/shell/page_context.h"

#include "core/storage/report_queries.h"
#include "core/storage/storage.h"

#include <QWidget>

#include <optional>

class BarChart;
class Button;
class DataTable;
class DateRangeInput;
class QLabel;
class QVBoxLayout;
class ReportTableModel;
class TextInput;
class TurnoverModel;
class WorkbookExport;

// The reports of a range of days (owners only): revenue and receipts, the value of the stock now,
// revenue per day as a chart, sales per day, best sellers, write-offs per reason and the stock
// turnover. Shows nothing until its first load has succeeded.
class ReportsPage : public QWidget {
    Q_OBJECT
public:
    // Everything one load brings; applied as a whole or not at all.
    using Data = RangeReport;

    explicit ReportsPage(const PageContext &context, QWidget *parent = nullptr);

    QString from() const { return m_from; }
    QString to() const { return m_to; }
    bool hasData() const { return m_data.has_value(); }
    QWidget *content() const { return m_content; }
    DateRangeInput *rangeInput() const { return m_range; }
    Button *exportButton() const { return m_export; }
    WorkbookExport *workbookExport() const { return m_workbook; }
    // The four figures: revenue, receipts, stock value at purchase and at sale prices.
    QLabel *figure(int index) const { return m_figures.value(index); }
    // How many figure cards stand side by side: four, or two when a figure would be cut in four.
    int figureColumns() const;
    BarChart *chart() const { return m_chart; }
    ReportTableModel *daysModel() const { return m_daysModel; }
    ReportTableModel *topModel() const { return m_topModel; }
    ReportTableModel *writeoffsModel() const { return m_writeoffsModel; }
    TurnoverModel *turnoverModel() const { return m_turnoverModel; }
    DataTable *turnoverTable() const { return m_turnoverTable; }
    TextInput *turnoverSearch() const { return m_search; }
    QWidget *writeoffsCard() const { return m_writeoffsCard; }

    // The days of the chart: every day of the range, latest last; an open start begins at the first
    // day with sales.
    static QList<QString> chartDays(const QString &from, const QString &to, const QList<SalesDayRow> &days);

Q_SIGNALS:
    void loaded();
    void loadFailed(const QString &message);

private:
    // The page from top to bottom, one part per block.
    void build();
    void buildHead(QVBoxLayout *layout);
    void buildFigures(QVBoxLayout *layout);
    void buildChart(QVBoxLayout *layout);
    void buildTables(QVBoxLayout *layout);
    void buildTurnover(QVBoxLayout *layout);
    void load();
    void apply(Data report);
    void exportWorkbook();
    QWidget *section(const QString &title, QWidget *body, QWidget **cardOut = nullptr);

    PageContext m_context;
    QString m_from;
    QString m_to;
    LoadTicket m_loadTicket;
    std::optional<Data> m_data;

    QWidget *m_content = nullptr;
    DateRangeInput *m_range = nullptr;
    Button *m_export = nullptr;
    QList<QLabel *> m_figures;
    // The row of the four figure cards, two rows of two when one would be cut.
    QWidget *m_figureRow = nullptr;
    BarChart *m_chart = nullptr;
    ReportTableModel *m_daysModel = nullptr;
    ReportTableModel *m_topModel = nullptr;
    ReportTableModel *m_writeoffsModel = nullptr;
    TurnoverModel *m_turnoverModel = nullptr;
    DataTable *m_daysTable = nullptr;
    DataTable *m_topTable = nullptr;
    DataTable *m_writeoffsTable = nullptr;
    DataTable *m_turnoverTable = nullptr;
    TextInput *m_search = nullptr;
    QWidget *m_writeoffsCard = nullptr;
    WorkbookExport *m_workbook = nullptr;
};
