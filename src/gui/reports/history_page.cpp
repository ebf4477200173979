/*
 * Lists stock movements for a range of days and an optional kind, and writes the same selection to
 * a workbook. A changed filter is stored in the members and then load() runs; filter() packs those
 * members for both the query and the export. The query hands its rows and a total to apply(),
 * which fills the model, switches between table and empty state and updates the note. That note is
 * shared: while an export runs it shows the progress, afterwards the count. A clicked row leads to
 * a return's receipt or to the return drawer, and a posted return loads the list again.
 */
#include "gui/reports/history_page.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/report_queries.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/printing/receipt_printing.h"
#include "gui/reports/history_model.h"
#include "gui/reports/workbook_export.h"
#include "gui/returns/return_drawer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStackedLayout>
#include <QVBoxLayout>

// The period is set before buildHead(), which copies it into the range input. The widgets exist
// before the connections that use them, and load() comes last because its answer needs all of
// them.
HistoryPage::HistoryPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_from(daysAgo(30))
    , m_to(today())
{
    setObjectName(QStringLiteral("historyPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildHead(layout);
    buildList(layout);

    // Must exist before the first answer arrives: apply() asks it whether it is busy.
    m_workbook = new WorkbookExport(this);
    connect(m_workbook, &WorkbookExport::progressed, this, [this](qint64 done, qint64 total) {
        m_note->setText(texts::exportFile::writing(formatQty(double(done)), formatQty(double(total))));
        m_note->show();
    });
    // Replaces the progress text with the count for the rows now in the table, or hides the note
    // when they are complete.
    connect(m_workbook, &WorkbookExport::finished, this, [this] {
        m_export->setEnabled(true);
        showNote();
    });

    // Both ends are stored before load(), so the query never sees a new start with an old end.
    connect(m_range, &DateRangeInput::changed, this, [this](const QString &from, const QString &to) {
        m_from = from;
        m_to = to;
        load();
    });
    connect(m_kindSelect, &SelectInput::valueChanged, this, [this](const QString &kind) {
        m_kind = kind;
        load();
    });
    connect(m_export, &QAbstractButton::clicked, this, &HistoryPage::exportWorkbook);

    load();
}

// The pointer is a QPointer, so data() is null once the drawer is gone, and deleting null does
// nothing.
HistoryPage::~HistoryPage()
{
    // The return drawer lives in the window; it goes with the page, not at some later turn.
    delete m_returnDrawer.data();
}

void HistoryPage::buildHead(QVBoxLayout *layout)
{
    m_head = new PageHead(texts::history::title(), this);
    m_head->addStretch();
    m_controls = new QWidget(m_head);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(Theme::gap);
    m_range = new DateRangeInput(m_controls);
    m_range->setObjectName(QStringLiteral("historyRange"));
    m_range->setRange(m_from, m_to);
    controls->addWidget(m_range);
    m_kindSelect = new SelectInput(m_controls);
    m_kindSelect->setObjectName(QStringLiteral("historyKind"));
    m_kindSelect->setAccessibleName(texts::history::kind());
    m_kindSelect->setFixedWidth(200);
    // The first choice carries an empty code, the same as the initial m_kind, and setValue() below
    // selects it. The word is lower-cased by Russian rules, whatever the system's locale.
    QList<SelectOption> kinds { { QString(),
        texts::history::kind() + QStringLiteral(": ")
            + QLocale(QLocale::Russian).toLower(texts::common::all()) } };
    for (const texts::CodeText &entry : texts::history::kinds::entries())
        kinds.append({ entry.code, entry.text });
    m_kindSelect->setOptions(kinds);
    m_kindSelect->setValue(QString());
    controls->addWidget(m_kindSelect);
    m_export = new Button(texts::exportFile::excel(), m_controls);
    m_export->setObjectName(QStringLiteral("historyExport"));
    controls->addWidget(m_export);
    // The head never makes the page wider than the window: it wraps instead (placeControls).
    m_controls->setMinimumWidth(1);
    m_head->addWidget(m_controls);
    layout->addWidget(m_head);
}

// Puts the card, the note and a closing stretch under the head, in that order. The table and the
// empty state share one stack, so just one of them is visible at a time.
void HistoryPage::buildList(QVBoxLayout *layout)
{
    // The table scrolls inside its card, so the head stays in view over a thousand rows.
    m_card = new Card(false, this);
    auto *holder = new QWidget(m_card);
    m_stack = new QStackedLayout(holder);
    m_model = new HistoryModel(this);
    m_table = new DataTable(holder);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setModel(m_model);
    m_table->setNumberColumns({ HistoryModel::Change });
    m_table->setLabelColumns({ HistoryModel::Product });
    // Dates and changes as wide as they are; the product first, then the note, the user and the kind
    // share the rest, cut with the whole text in a tooltip; down to the least window nothing scrolls
    // sideways.
    m_table->setFlexibleColumns(
        { HistoryModel::Product, HistoryModel::Note, HistoryModel::User, HistoryModel::Kind });
    // A sale's row, clicked or entered, offers its return.
    m_table->setClickable(true);
    connect(m_table, &DataTable::rowClicked, this, &HistoryPage::offerReturn);
    m_empty = new EmptyState(QStringLiteral("history"), texts::common::nothingFound(), 40, holder);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    // Until the first answer there are no rows, so the empty state is in front.
    m_stack->setCurrentWidget(m_empty);
    m_card->addWidget(holder, 1);
    layout->addWidget(m_card, 0);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setProperty("tone", QStringLiteral("muted"));
    m_note->setContentsMargins(Theme::gap, Theme::gapXs, Theme::gap, 0);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    // apply() reaches this stretch by its position as the last item, so nothing may be added to
    // the layout after it.
    layout->addStretch(1);
}

// Also true before the first answer, since buildList() starts with the empty state.
bool HistoryPage::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

// Brings the rows and their total back together, so both belong to the same request.
struct HistoryPage::Answer {
    QList<MovementRow> rows;
    qint64 total = 0;
};

// Returns a copy. The query and the export each keep theirs, so a filter changed meanwhile does
// not alter work already started.
MovementFilter HistoryPage::filter() const
{
    MovementFilter filter;
    filter.from = m_from;
    filter.to = m_to;
    filter.kind = m_kind;
    return filter;
}

// Without storage it returns at once and emits neither signal. The query lambda uses only its
// copied filter and the database it is given; widgets are touched in the two callbacks.
void HistoryPage::load()
{
    if (!m_context.storage)
        return;
    const MovementFilter filter = this->filter();
    m_context.storage->run(
        this, m_ticket,
        [filter](Database &db) {
            // With 40 rows, below the limit, the total is 40 and no second query runs. With
            // exactly kMovementLimit rows the count decides; it may turn out equal, and then the
            // note stays hidden.
            Answer answer { listMovements(db, filter), 0 };
            // Counted only when the table is full: then the period may hold more than it shows.
            answer.total
                = answer.rows.size() < kMovementLimit ? answer.rows.size() : countMovements(db, filter);
            return answer;
        },
        [this](const Answer &answer) { apply(answer.rows, answer.total); },
        [this](const QString &error) {
            const QString message = texts::errors::historyNotLoaded(error);
            notify(this, message, NotifyLevel::Error);
            Q_EMIT loadFailed(message);
        });
}

// The rows and m_total are both set before showNote(), which compares them.
void HistoryPage::apply(const QList<MovementRow> &rows, qint64 total)
{
    m_model->setRows(rows);
    m_total = total;
    // During an export the note belongs to the progress text; the finished handler calls
    // showNote() later with the total stored here.
    if (!m_workbook->isBusy())
        showNote();
    const bool empty = rows.isEmpty();
    // The cast gives both branches one type, as the two widget classes do not convert to each
    // other.
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_table);
    // A filled table takes the height of the window below the head; the empty state only its own.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->setStretchFactor(m_card, empty ? 0 : 1);
    // The stretch has no widget to name it by, so it is addressed by index. It and the card swap 1
    // and 0, which leaves the spare height to exactly one of them.
    layout->setStretch(layout->count() - 1, empty ? 1 : 0);
    m_table->scrollToTop();
    Q_EMIT loaded();
}

// With 1000 rows shown of 3456 the note appears; with 40 of 40 it is hidden, which also clears
// away a leftover progress text.
void HistoryPage::showNote()
{
    const qint64 shown = m_model->rowCount();
    m_note->setVisible(m_total > shown);
    if (m_total > shown)
        m_note->setText(texts::history::partShown(formatQty(double(shown)), formatQty(double(m_total))));
}

void HistoryPage::exportWorkbook()
{
    // The period as the filters say now, read again while the file is written: every movement of it,
    // not only the ones the table holds.
    const MovementFilter filter = this->filter();
    auto write = [filter](Database &db, XlsxStream &stream, const WorkbookExport::Progress &progress) {
        // One width for each HistoryModel column, in the order of its enum; a new column needs a
        // width here.
        stream.addSheet(texts::exportFile::historySheet(), { 20, 36, 44, 12, 30, 22 });
        QList<QVariant> line;
        for (int c = 0; c < HistoryModel::ColumnCount; ++c)
            line.append(HistoryModel::headerText(c));
        stream.appendRow(line);
        // Counted before the first row is written, so the progress has a total from the start.
        const qint64 total = countMovements(db, filter);
        qint64 done = 0;
        progress(0, total);
        eachMovement(db, filter, [&](const MovementRow &row) {
            line.clear();
            for (int c = 0; c < HistoryModel::ColumnCount; ++c)
                line.append(HistoryModel::sheetValue(row, c));
            stream.appendRow(line);
            // Should more rows come than were counted, the total grows along: after a count of 10,
            // the eleventh row reports 11 of 11.
            progress(++done, qMax(total, done));
        });
    };
    m_workbook->startStreamed(
        WorkbookExport::fileName(texts::exportFile::historyStem(), m_from, m_to), m_context.storage, write);
    // Disabled only when an export is really under way after the call; the finished handler
    // enables it again.
    m_export->setEnabled(!m_workbook->isBusy());
}

void HistoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

// Title, gap and controls are summed: hints of 180 and 560 with a gap of 12 would need 752, so a
// page of 751 wraps. Wrapping changes only the bottom margin, not the width hint, so the result
// does not flip back and forth.
void HistoryPage::placeControls()
{
    const int needed = m_head->titleLabel()->sizeHint().width() + Theme::gap + m_controls->sizeHint().width();
    const bool wrap = needed > width();
    if (wrap == m_controlsWrapped)
        return;
    m_controlsWrapped = wrap;
    auto *page = static_cast<QVBoxLayout *>(layout());
    if (wrap) {
        m_head->rowLayout()->removeWidget(m_controls);
        m_controls->setParent(this);
        // Zero lifts the explicit minimum, so the row's own minimum size hint counts again.
        m_controls->setMinimumWidth(0);
        m_controls->layout()->setContentsMargins(0, 0, 0, Theme::gap2xl);
        page->insertWidget(page->indexOf(m_head) + 1, m_controls, 0, Qt::AlignLeft);
    } else {
        page->removeWidget(m_controls);
        m_controls->setParent(m_head);
        m_controls->setMinimumWidth(1);
        m_controls->layout()->setContentsMargins(0, 0, 0, 0);
        m_head->addWidget(m_controls);
    }
    // setParent() hides a widget, so it has to be shown again after either move.
    m_controls->show();
}

// Does nothing for a row outside the list, while a drawer is open, or without storage. The return
// is tested before the sale, so a row with both ids opens the receipt; a row with neither does
// nothing.
void HistoryPage::offerReturn(int row)
{
    const QList<MovementRow> &rows = m_model->rows();
    if (row < 0 || row >= rows.size() || m_returnDrawer || !m_context.storage)
        return;
    // A return's row offers its own receipt again; a sale's row, the sale with its receipt.
    if (rows.at(row).return_id) {
        receiptPrinting::preview(this, m_context.storage, m_context.session,
            { ReceiptDocument::Kind::Return, *rows.at(row).return_id });
        return;
    }
    if (rows.at(row).sale_id)
        openReturn(*rows.at(row).sale_id);
}

// Expects storage and no open drawer, both checked by offerReturn().
void HistoryPage::openReturn(qint64 saleId)
{
    m_returnDrawer = new ReturnDrawer(m_context.storage, this, m_context.session, saleId);
    m_returnDrawer->setTitle(texts::returnScreen::confirm());
    // The pointer is cleared first, so another row can be opened at once. The drawer is still
    // sending this signal, so it is hidden now and deleted later from the event loop.
    connect(m_returnDrawer, &Overlay::closeRequested, this, [this] {
        QWidget *drawer = m_returnDrawer;
        m_returnDrawer = nullptr;
        drawer->hide();
        drawer->deleteLater();
    });
    // The return's movements belong in the list.
    connect(m_returnDrawer, &ReturnDrawer::posted, this, &HistoryPage::load);
    // Connected after the reload, and Qt calls slots in that order, so the list is already being
    // refreshed when the receipt is handled.
    connect(m_returnDrawer, &ReturnDrawer::posted, this, [this](qint64 returnId) {
        receiptPrinting::afterPosting(
            this, m_context.storage, m_context.session, { ReceiptDocument::Kind::Return, returnId });
    });
    m_returnDrawer->open();
}
