/*
 * Shows the sales, stock value, best sellers, write-offs and turnover of a range of days, and
 * exports them to a workbook. build() creates the widgets once and keeps them hidden; load() asks
 * storage for one report covering all sections, and apply() spreads it over the figures, chart and
 * tables, then keeps it in m_data. The export runs no query of its own: it reads m_data and the
 * table models, so it follows the last applied answer. Sums stay in kopecks here and become
 * roubles only when formatted or written to a sheet.
 */
#include "gui/reports/reports_page.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/storage.h"
#include "gui/kit/display/bar_chart.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/elided_label.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/reports/report_table_model.h"
#include "gui/reports/turnover_model.h"
#include "gui/reports/workbook_export.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kTableRowsShown = 12; // longer tables scroll inside their card
constexpr int kTurnoverRowsShown = 14;
constexpr int kLongestChart = 3660; // days; an older open start begins at the first sale instead

// Kopecks that may carry a fraction, to whole kopecks: halves upward.
qint64 wholeKopecks(double kopecks)
{
    // Adding a half and taking the floor sends halves towards plus infinity: 10.5 gives 11 and
    // -10.5 gives -10, where std::round would give -11.
    return qint64(std::floor(kopecks + 0.5));
}

double roubles(qint64 kopecks)
{
    // Divided as a double, since whole-number division would drop the kopecks: 12345 becomes
    // 123.45.
    return double(kopecks) / 100.0;
}

// Makes a table as high as its rows, up to a limit: 5 rows give a height of five without a scroll
// bar, 30 rows with a limit of 12 give twelve and scroll. The row count is read once, so this must
// be called again whenever the model's rows change.
void fitRows(DataTable *table, int rowsShown)
{
    const int rows = table->model() ? table->model()->rowCount() : 0;
    table->setVerticalScrollBarPolicy(rows > rowsShown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    table->setFixedHeight(DataTable::headerHeight + std::min(rows, rowsShown) * DataTable::rowHeight + 2);
}

// The model is set before the resize modes, because section 0 can be given a mode only once the
// header has it.
DataTable *makeTable(QAbstractItemModel *model, const QSet<int> &numberColumns, QWidget *parent)
{
    auto *table = new DataTable(parent);
    table->setModel(model);
    table->setNumberColumns(numberColumns);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return table;
}

// The workbook gets the same string as the screen, and the cell is never marked as negative.
ReportTableModel::Cell text(const QString &value)
{
    return { value, value, false };
}

// The small threshold keeps rounding remainders of a double from being marked: -0.0001 stays
// plain, -0.001 is shown as negative.
ReportTableModel::Cell qty(double value)
{
    return { formatQty(value), value, value < -0.0005 };
}

// The screen gets formatted text, the workbook a plain number of roubles: -1250 kopecks is marked
// as negative and exported as -12.5.
ReportTableModel::Cell money(qint64 kopecks)
{
    return { formatMoney(kopecks), roubles(kopecks), kopecks < 0 };
}

} // namespace

// The range is set before build(), which copies it into the input, and the widgets are built
// before load(), whose answer fills them.
ReportsPage::ReportsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_from(daysAgo(30))
    , m_to(today())
{
    setObjectName(QStringLiteral("reportsPage"));
    build();
    load();
}

// Wraps a body in a titled card. The body may come without a parent, as the chart does, because
// the card takes it over here. cardOut is for callers that go on to adjust the card itself;
// m_content must already exist.
QWidget *ReportsPage::section(const QString &title, QWidget *body, QWidget **cardOut)
{
    auto *card = new Card(true, m_content);
    auto *label = new QLabel(title, card);
    label->setFont(Theme::sectionTitleFont());
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    card->addWidget(label);
    body->setParent(card);
    card->addWidget(body);
    if (cardOut)
        *cardOut = card;
    return card;
}

void ReportsPage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("reportsContent"));
    // Nothing at all until the first answer: no title, no range, no cards.
    m_content->hide();
    outer->addWidget(m_content);
    outer->addStretch(1);

    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The order of these calls is the order of the sections on the page, from top to bottom.
    buildHead(layout);
    buildFigures(layout);
    buildChart(layout);
    buildTables(layout);
    buildTurnover(layout);

    m_workbook = new WorkbookExport(this);
    // Connected after buildHead() has set the initial range, so setting it cannot start a load;
    // the constructor starts the first one.
    connect(m_range, &DateRangeInput::changed, this, [this](const QString &from, const QString &to) {
        m_from = from;
        m_to = to;
        load();
    });
    connect(m_export, &QAbstractButton::clicked, this, &ReportsPage::exportWorkbook);
}

void ReportsPage::buildHead(QVBoxLayout *layout)
{
    auto *head = new PageHead(texts::reports::title(), m_content);
    head->addStretch();
    m_range = new DateRangeInput(head);
    m_range->setObjectName(QStringLiteral("reportsRange"));
    m_range->setRange(m_from, m_to);
    head->addWidget(m_range);
    m_export = new Button(texts::exportFile::excel(), head);
    m_export->setObjectName(QStringLiteral("reportsExport"));
    head->addWidget(m_export);
    layout->addWidget(head);
}

void ReportsPage::buildFigures(QVBoxLayout *layout)
{
    // Four figures of equal width, whatever their texts.
    auto *figures = new QGridLayout;
    figures->setContentsMargins(0, 0, 0, Theme::gapXl);
    figures->setHorizontalSpacing(Theme::gap);
    const QString separator = QStringLiteral(" · ");
    // The order is a contract: apply() fills m_figures by these positions, and exportWorkbook()
    // lists the same labels in the same order.
    const QStringList labels { texts::reports::revenue(), texts::reports::receipts(),
        texts::reports::stockValue() + separator + texts::reports::atPurchase(),
        texts::reports::stockValue() + separator + texts::reports::atSale() };
    for (int i = 0; i < labels.size(); ++i) {
        auto *card = new Card(true, m_content);
        card->contentLayout()->setContentsMargins(Theme::gapXl, Theme::gapLg, Theme::gapXl, Theme::gapXl);
        card->contentLayout()->setSpacing(Theme::gap3xs);
        // The width hint is ignored and the columns have equal stretch, so a long sum cannot widen
        // its card at the cost of the others.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *label = new ElidedLabel(card);
        label->setText(labels.at(i));
        label->setProperty("tone", QStringLiteral("muted"));
        label->setFont(Theme::smallFont());
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        // A sum too long for its quarter of the page ends in "…" instead of being cut.
        auto *value = new ElidedLabel(card);
        value->setObjectName(QStringLiteral("reportsFigure%1").arg(i));
        value->setFont(Theme::numberFont(22, 650));
        card->addWidget(label);
        card->addWidget(value);
        figures->addWidget(card, 0, i);
        figures->setColumnStretch(i, 1);
        m_figures.append(value);
    }
    layout->addLayout(figures);
}

// The bars hold kopecks, so the formatter divides by 100: 150000 is labelled as 1500 roubles. The
// no-break space keeps the sign beside its number.
void ReportsPage::buildChart(QVBoxLayout *layout)
{
    m_chart = new BarChart;
    m_chart->setObjectName(QStringLiteral("revenueChart"));
    // The scale in whole roubles: its steps are round amounts.
    m_chart->setValueFormatter(
        [](double kopecks) { return formatQty(kopecks / 100.0) + QStringLiteral("\u00a0₽"); });
    layout->addWidget(section(texts::reports::revenueChart(), m_chart));
    layout->addSpacing(Theme::gapXl);
}

void ReportsPage::buildTables(QVBoxLayout *layout)
{
    // The headers of these three models fix the column order. The lines built in apply() and the
    // widths given in exportWorkbook() follow it and must change with it.
    m_daysModel = new ReportTableModel({ texts::common::date(), texts::reports::receipts(),
                                           texts::reports::revenue(), texts::returns::returnedColumn() },
        this);
    m_topModel = new ReportTableModel(
        { texts::product::title(), texts::common::qty(), texts::reports::revenue() }, this);
    m_writeoffsModel = new ReportTableModel(
        { texts::writeoff::reason(), texts::common::qty(), texts::reports::atPurchase() }, this);
    // The sets hold column indexes; column 0 carries the date, name or reason and is left out.
    m_daysTable = makeTable(m_daysModel, { 1, 2, 3 }, m_content);
    m_daysTable->setObjectName(QStringLiteral("salesByDayTable"));
    m_topTable = makeTable(m_topModel, { 1, 2 }, m_content);
    m_topTable->setObjectName(QStringLiteral("topSellersTable"));
    // The names take what the figures leave, elided with a tooltip when even that is short.
    m_topTable->setFlexibleColumns({ 0 });
    m_writeoffsTable = makeTable(m_writeoffsModel, { 1, 2 }, m_content);
    m_writeoffsTable->setObjectName(QStringLiteral("writeoffsTable"));
    m_writeoffsTable->setFlexibleColumns({ 0 });

    auto *pair = new QGridLayout;
    pair->setContentsMargins(0, 0, 0, Theme::gapXl);
    pair->setHorizontalSpacing(Theme::gapXl);
    QWidget *daysCard = section(texts::reports::salesByDay(), m_daysTable);
    QWidget *topCard = section(texts::reports::topSellers(), m_topTable);
    // As with the figures, ignored width hints and equal stretch give both cards half of the row,
    // whatever their tables hold.
    daysCard->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    topCard->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The two tables can differ in height; aligned to the top, the shorter card keeps its own
    // height instead of being stretched.
    pair->addWidget(daysCard, 0, 0, Qt::AlignTop);
    pair->addWidget(topCard, 0, 1, Qt::AlignTop);
    pair->setColumnStretch(0, 1);
    pair->setColumnStretch(1, 1);
    layout->addLayout(pair);

    // As wide as the page allows, but never wider than 560 px; the rest of the row stays empty.
    section(texts::reports::writeoffs(), m_writeoffsTable, &m_writeoffsCard);
    m_writeoffsCard->setMaximumWidth(560);
    m_writeoffsCard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *writeoffsRow = new QHBoxLayout;
    writeoffsRow->setContentsMargins(0, 0, 0, 0);
    // A stretch of 10 to 1 would give the card about 1000 of 1100 px; its maximum stops it at 560
    // and the empty stretch takes the remainder.
    writeoffsRow->addWidget(m_writeoffsCard, 10);
    writeoffsRow->addStretch(1);
    layout->addLayout(writeoffsRow);
    layout->addSpacing(Theme::gapXl);
}

void ReportsPage::buildTurnover(QVBoxLayout *layout)
{
    // The turnover: a search over the variants and a long table that scrolls in its card.
    auto *turnoverBody = new QWidget;
    auto *turnoverLayout = new QVBoxLayout(turnoverBody);
    turnoverLayout->setContentsMargins(0, 0, 0, 0);
    turnoverLayout->setSpacing(Theme::gap);
    m_search = new TextInput(turnoverBody);
    m_search->setObjectName(QStringLiteral("turnoverSearch"));
    m_search->setLeadingIcon(QStringLiteral("search"));
    m_search->setPlaceholderText(texts::reports::turnover::searchHint());
    m_search->lineEdit()->setAccessibleName(texts::common::search());
    m_search->setMaximumWidth(360);
    turnoverLayout->addWidget(m_search);
    m_turnoverModel = new TurnoverModel(this);
    m_turnoverTable = new DataTable(turnoverBody);
    m_turnoverTable->setObjectName(QStringLiteral("turnoverTable"));
    m_turnoverTable->setModel(m_turnoverModel);
    m_turnoverTable->setNumberColumns(
        { TurnoverModel::Start, TurnoverModel::Received, TurnoverModel::Imported, TurnoverModel::Sold,
            TurnoverModel::Returned, TurnoverModel::WrittenOff, TurnoverModel::End });
    // Barcodes and figures as wide as they are; the product first, then the author, share the rest.
    m_turnoverTable->setFlexibleColumns({ TurnoverModel::Product, TurnoverModel::Author });
    turnoverLayout->addWidget(m_turnoverTable);
    layout->addWidget(section(texts::reports::turnover::title(), turnoverBody));

    // The search runs over every variant of the range; a short rest lets a word be typed first.
    auto *searchRest = new QTimer(this);
    // Each change restarts the single-shot timer, so letters typed 80 ms apart cause one search,
    // 120 ms after the last of them.
    searchRest->setSingleShot(true);
    searchRest->setInterval(120);
    // start() is overloaded; this picks the one without arguments, which drops the text the signal
    // may carry. The handler reads the field itself when the timer ends.
    connect(m_search, &TextInput::textChanged, searchRest, qOverload<>(&QTimer::start));
    connect(searchRest, &QTimer::timeout, this, [this] {
        m_turnoverModel->setSearch(m_search->text());
        // The search can change the number of rows, so the height is fitted again.
        fitRows(m_turnoverTable, kTurnoverRowsShown);
    });
}

// Without storage it returns without a signal and the content stays hidden. After a failed load
// the page stays as it was, which before the first answer means hidden.
void ReportsPage::load()
{
    if (!m_context.storage)
        return;
    // Copied so that the query lambda holds its own range and does not read the page's members.
    const QString from = m_from;
    const QString to = m_to;
    m_context.storage->run(
        this, m_loadTicket, [from, to](Database &db) { return rangeReport(db, from, to); },
        [this](Data report) { apply(std::move(report)); },
        [this](const QString &error) {
            const QString message = texts::errors::reportsNotLoaded(error);
            notify(this, message, NotifyLevel::Error);
            Q_EMIT loadFailed(message);
        });
}

// Lists the days of the chart, both ends included and days without sales too: from the 1st to the
// 4th gives four entries. An end that is not an ISO date gives an empty list.
QList<QString> ReportsPage::chartDays(const QString &from, const QString &to, const QList<SalesDayRow> &days)
{
    const QDate last = QDate::fromString(to, Qt::ISODate);
    if (!last.isValid())
        return {};
    QDate first = QDate::fromString(from, Qt::ISODate);
    // A start that cannot be read counts as open. One exactly kLongestChart days before the end is
    // still kept, and only an older one is replaced.
    if (!first.isValid() || first.daysTo(last) > kLongestChart) {
        // Rows come latest first; the last one is the first day with sales.
        const QDate firstSale = days.isEmpty() ? last : QDate::fromString(days.last().day, Qt::ISODate);
        // The later of the two wins, so a given start is never moved back. With a start 5000 days
        // before the end and a first sale 200 days before it, the chart has 201 days.
        first = first.isValid() ? std::max(first, firstSale) : firstSale;
        // If the first sale's day is unreadable or lies after the end, the chart falls back to the
        // last day alone; a range without sales also ends up with that single day.
        if (!first.isValid() || first > last)
            first = last;
    }
    QList<QString> result;
    for (QDate d = first; d <= last; d = d.addDays(1))
        result.append(d.toString(Qt::ISODate));
    return result;
}

// Fills everything from one answer, so figures, chart and tables describe the same range. The
// report is read throughout and moved only at the end.
void ReportsPage::apply(Data report)
{
    QList<ReportTableModel::Line> dayLines;
    QHash<QString, qint64> revenueByDay;
    for (const SalesDayRow &row : report.days) {
        // Keyed by the day's text, which has to match the ISO form chartDays() produces for the
        // lookup below to find it.
        revenueByDay.insert(row.day, row.revenue);
        // Receipts are shown as text but kept as a number for the workbook.
        dayLines.append({ text(row.day), { QString::number(row.receipts), row.receipts, false },
            money(row.revenue), money(row.returns) });
    }
    const SalesTotals sums = salesTotals(report.days);
    m_figures.at(0)->setText(formatMoney(sums.revenue));
    m_figures.at(1)->setText(QString::number(sums.receipts));
    m_figures.at(2)->setText(formatMoney(wholeKopecks(report.value.at_purchase)));
    m_figures.at(3)->setText(formatMoney(wholeKopecks(report.value.at_sale)));

    QList<BarChart::Bar> bars;
    for (const QString &day : chartDays(report.from, report.to, report.days)) {
        // A day without sales is not in the hash; value() then gives 0, so the day keeps its place
        // in the chart.
        const qint64 kopecks = revenueByDay.value(day);
        const QDate date = QDate::fromString(day, Qt::ISODate);
        bars.append({ date.toString(QStringLiteral("dd.MM")), double(kopecks),
            day + QStringLiteral(" · ") + formatMoney(kopecks) });
    }
    m_chart->setBars(bars);

    m_daysModel->setLines(dayLines);
    QList<ReportTableModel::Line> topLines;
    for (const TopSellerRow &row : report.top)
        topLines.append({ text(productLabel(row)), qty(row.qty), money(row.revenue) });
    m_topModel->setLines(topLines);
    QList<ReportTableModel::Line> writeoffLines;
    for (const WriteoffRow &row : report.writeoffs) {
        // A write-off group without a reason gets an empty label; the reason is read only when
        // present.
        const QString reason = row.reason ? texts::writeoff::reasons::label(*row.reason) : QString();
        // The value may hold fractions of a kopeck, so it is rounded before it becomes money.
        writeoffLines.append({ text(reason), qty(row.qty), money(wholeKopecks(row.value)) });
    }
    m_writeoffsModel->setLines(writeoffLines);
    m_turnoverModel->setRows(report.turnover, report.turnoverSearch);

    // Runs after all the models are filled, because the heights come from their row counts.
    fitRows(m_daysTable, kTableRowsShown);
    fitRows(m_topTable, kTableRowsShown);
    fitRows(m_writeoffsTable, kTableRowsShown);
    fitRows(m_turnoverTable, kTurnoverRowsShown);

    // Nothing may read the report after this move. From here on m_data is set, which is what lets
    // exportWorkbook() do its work.
    m_data = std::move(report);
    m_content->show();
    Q_EMIT loaded();
}

// Does nothing before the first answer. The period and the file name come from m_data, not from
// m_from and m_to, so they fit the exported figures even when a newer range is still loading or
// has failed to load.
void ReportsPage::exportWorkbook()
{
    if (!m_data)
        return;
    QList<XlsxSheet> sheets;

    XlsxSheet summary;
    summary.name = texts::reports::summary();
    summary.columnWidths = { 36, 26 };
    QString period = m_data->from + QStringLiteral(" — ") + m_data->to;
    summary.rows.append({ texts::reports::period(), period });
    const QStringList labels { texts::reports::revenue(), texts::reports::receipts(),
        texts::reports::stockValue() + QStringLiteral(" · ") + texts::reports::atPurchase(),
        texts::reports::stockValue() + QStringLiteral(" · ") + texts::reports::atSale() };
    const SalesTotals sums = salesTotals(m_data->days);
    // Sums go in as numbers of roubles, not as formatted text, so the sheet can calculate with
    // them.
    summary.rows.append({ labels.at(0), roubles(sums.revenue) });
    summary.rows.append({ labels.at(1), sums.receipts });
    summary.rows.append({ labels.at(2), roubles(wholeKopecks(m_data->value.at_purchase)) });
    summary.rows.append({ labels.at(3), roubles(wholeKopecks(m_data->value.at_sale)) });
    sheets.append(summary);

    // Turns a table model into a sheet: a header row, then each line's sheetValue instead of its
    // screen text. The caller gives one width per column.
    auto tableSheet = [](const QString &name, const ReportTableModel *model, const QList<double> &widths) {
        XlsxSheet sheet;
        sheet.name = name;
        sheet.columnWidths = widths;
        QList<QVariant> header;
        for (const QString &h : model->headers())
            header.append(h);
        sheet.rows.append(header);
        for (const ReportTableModel::Line &line : model->lines()) {
            QList<QVariant> cells;
            for (const ReportTableModel::Cell &cell : line)
                cells.append(cell.sheetValue);
            sheet.rows.append(cells);
        }
        return sheet;
    };
    sheets.append(tableSheet(texts::reports::salesByDay(), m_daysModel, { 14, 10, 16, 16 }));
    sheets.append(tableSheet(texts::reports::topSellers(), m_topModel, { 48, 10, 16 }));
    sheets.append(tableSheet(texts::reports::writeoffs(), m_writeoffsModel, { 36, 10, 16 }));

    XlsxSheet turnover;
    turnover.name = texts::reports::turnover::title();
    turnover.columnWidths = { 48, 16, 28, 12, 12, 12, 12, 12, 12, 12 };
    QList<QVariant> header;
    for (int c = 0; c < TurnoverModel::ColumnCount; ++c)
        header.append(TurnoverModel::headerText(c));
    turnover.rows.append(header);
    // Three text cells come first and the numeric columns follow from Start, so a column placed
    // before Start needs its own cell here to stay under its header.
    auto figures = [](const TurnoverRow &row, const QString &label) {
        QList<QVariant> cells { label, row.barcode, row.author };
        for (int c = TurnoverModel::Start; c < TurnoverModel::ColumnCount; ++c)
            cells.append(TurnoverModel::figure(row, c));
        return cells;
    };
    // Takes the rows from the model's shownRows(), not from the report kept in m_data.
    for (const TurnoverRow &row : m_turnoverModel->shownRows())
        turnover.rows.append(figures(row, TurnoverModel::cellText(row, TurnoverModel::Product)));
    // The totals have the same type as a row, so the same lambda writes them, with the word for
    // the total in the product's place.
    turnover.rows.append(figures(m_turnoverModel->totals(), texts::reports::turnover::total()));
    sheets.append(turnover);

    m_workbook->start(
        WorkbookExport::fileName(texts::exportFile::reportsStem(), m_data->from, m_data->to), sheets);
}
