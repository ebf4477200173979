/*
 * Shows the shifts of a chosen range of days and exports them. A change of range stores both days
 * and starts a load; its result fills the model, and the stack then shows either the table or the
 * empty state. The export reads the rows back from the model, not from the database, so it holds
 * what the last successful load brought. The export button is off while a workbook is being
 * written and comes back on when the export reports its end.
 */
#include "gui/reports/shifts_page.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/shift_repository.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/reports/shifts_model.h"
#include "gui/reports/workbook_export.h"

#include <QStackedLayout>
#include <QVBoxLayout>

ShiftsPage::ShiftsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_from(daysAgo(30))
    , m_to(today())
{
    setObjectName(QStringLiteral("shiftsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *head = new PageHead(texts::shift::nav(), this);
    head->addStretch();
    m_range = new DateRangeInput(head);
    m_range->setObjectName(QStringLiteral("shiftsRange"));
    // The change signal is connected further down, so setting the first range starts no load of
    // its own; the constructor's last line does that once.
    m_range->setRange(m_from, m_to);
    head->addWidget(m_range);
    m_export = new Button(texts::exportFile::excel(), head);
    m_export->setObjectName(QStringLiteral("shiftsExport"));
    head->addWidget(m_export);
    layout->addWidget(head);

    // The table scrolls inside its card, so the head stays in view.
    auto *card = new Card(false, this);
    auto *holder = new QWidget(card);
    m_stack = new QStackedLayout(holder);
    m_model = new ShiftsModel(this);
    m_table = new DataTable(holder);
    m_table->setObjectName(QStringLiteral("shiftsTable"));
    m_table->setModel(m_model);
    QSet<int> numbers;
    // Columns 4 to 13, with Receipts among them: it is a count, but it is laid out as a number
    // like the amounts around it.
    for (int c = ShiftsModel::Difference; c <= ShiftsModel::CashOut; ++c)
        numbers.insert(c);
    m_table->setNumberColumns(numbers);
    m_table->setFlexibleColumns({ ShiftsModel::OpenedBy });
    m_empty = new EmptyState(QStringLiteral("history"), texts::common::nothingFound(), 40, holder);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    // The empty state stands in until the first load succeeds.
    m_stack->setCurrentWidget(m_empty);
    card->addWidget(holder, 1);
    layout->addWidget(card, 1);

    m_workbook = new WorkbookExport(this);
    connect(m_workbook, &WorkbookExport::finished, this, [this] { m_export->setEnabled(true); });
    connect(m_range, &DateRangeInput::changed, this, [this](const QString &from, const QString &to) {
        m_from = from;
        m_to = to;
        load();
    });
    connect(m_export, &QAbstractButton::clicked, this, &ShiftsPage::exportWorkbook);
    load();
}

bool ShiftsPage::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

// A failed load shows a message and leaves the model and the stack untouched, so earlier rows stay
// on screen. Without a storage nothing is loaded at all.
void ShiftsPage::load()
{
    if (!m_context.storage)
        return;
    // Copied because the query runs on the storage thread, while these members may change on the
    // window's thread.
    const QString from = m_from;
    const QString to = m_to;
    m_context.storage->run(
        this, m_ticket, [from, to](Database &db) { return listShifts(db, from, to); },
        [this](const QList<ShiftRow> &rows) {
            m_model->setRows(rows);
            // The cast gives both branches of the conditional one common type; the two widget
            // classes don't convert to each other.
            m_stack->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
            Q_EMIT loaded();
        },
        [this](
            const QString &error) { notify(this, texts::shift::listNotLoaded(error), NotifyLevel::Error); });
}

void ShiftsPage::exportWorkbook()
{
    // The list as the table shows it: a shop has a shift a day, so it is never long.
    XlsxSheet sheet { texts::shift::sheet(), {}, {} };
    QList<QVariant> line;
    for (int c = 0; c < ShiftsModel::ColumnCount; ++c) {
        line.append(ShiftsModel::headerText(c));
        sheet.columnWidths.append(c == ShiftsModel::Opened || c == ShiftsModel::Closed ? 18 : 14);
    }
    sheet.rows.append(line);
    for (const ShiftRow &row : m_model->rows()) {
        // The row appended before keeps its own contents: QList shares data until one side is
        // changed, so clearing the line doesn't empty it.
        line.clear();
        for (int c = 0; c < ShiftsModel::ColumnCount; ++c)
            line.append(ShiftsModel::sheetValue(row, c));
        sheet.rows.append(line);
    }
    m_workbook->start(WorkbookExport::fileName(texts::shift::exportStem(), m_from, m_to), { sheet });
    // A cancelled dialog leaves the export idle, so the button stays on. Otherwise it goes off
    // here until the finished signal, which arrives later through the event loop.
    m_export->setEnabled(!m_workbook->isBusy());
}
