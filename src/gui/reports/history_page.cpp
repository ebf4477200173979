#include "gui/reports/history_page.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/report_queries.h"
#include "gui/kit/button.h"
#include "gui/kit/card.h"
#include "gui/kit/data_table.h"
#include "gui/kit/date_range_input.h"
#include "gui/kit/empty_state.h"
#include "gui/kit/page_head.h"
#include "gui/kit/select_input.h"
#include "gui/kit/toast_host.h"
#include "gui/reports/history_model.h"
#include "gui/reports/workbook_export.h"

#include <QLocale>
#include <QStackedLayout>
#include <QVBoxLayout>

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

    auto *head = new PageHead(texts::history::title(), this);
    head->addStretch();
    m_range = new DateRangeInput(head);
    m_range->setObjectName(QStringLiteral("historyRange"));
    m_range->setRange(m_from, m_to);
    head->addWidget(m_range);
    m_kindSelect = new SelectInput(head);
    m_kindSelect->setObjectName(QStringLiteral("historyKind"));
    m_kindSelect->setAccessibleName(texts::history::kind());
    m_kindSelect->setFixedWidth(200);
    QList<SelectOption> kinds { { QString(),
        texts::history::kind() + QStringLiteral(": ")
            + QLocale(QLocale::Russian).toLower(texts::common::all()) } };
    for (const texts::CodeText &entry : texts::history::kinds::entries())
        kinds.append({ entry.code, entry.text });
    m_kindSelect->setOptions(kinds);
    m_kindSelect->setValue(QString());
    head->addWidget(m_kindSelect);
    m_export = new Button(texts::exportFile::excel(), head);
    m_export->setObjectName(QStringLiteral("historyExport"));
    head->addWidget(m_export);
    layout->addWidget(head);

    // The table scrolls inside its card, so the head stays in view over a thousand rows.
    m_card = new Card(false, this);
    auto *holder = new QWidget(m_card);
    m_stack = new QStackedLayout(holder);
    m_model = new HistoryModel(this);
    m_table = new DataTable(holder);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setModel(m_model);
    m_table->setNumberColumns({ HistoryModel::Change });
    // Dates and changes as wide as they are; the product first, then the note, the user and the kind
    // share the rest; a narrow window scrolls sideways.
    m_table->setFlexibleColumns(
        { HistoryModel::Product, HistoryModel::Note, HistoryModel::User, HistoryModel::Kind });
    m_empty = new EmptyState(QStringLiteral("history"), texts::common::nothingFound(), 40, holder);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    m_stack->setCurrentWidget(m_empty);
    m_card->addWidget(holder, 1);
    layout->addWidget(m_card, 0);
    layout->addStretch(1);

    m_workbook = new WorkbookExport(this);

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

bool HistoryPage::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void HistoryPage::load()
{
    if (!m_context.storage)
        return;
    MovementFilter filter;
    filter.from = m_from;
    filter.to = m_to;
    filter.kind = m_kind;
    m_context.storage->run(
        this, m_ticket, [filter](Database &db) { return listMovements(db, filter); },
        [this](const QList<MovementRow> &rows) { apply(rows); },
        [this](const QString &error) {
            const QString message = texts::errors::historyNotLoaded(error);
            notify(this, message, NotifyLevel::Error);
            Q_EMIT loadFailed(message);
        });
}

void HistoryPage::apply(const QList<MovementRow> &rows)
{
    m_model->setRows(rows);
    const bool empty = rows.isEmpty();
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_table);
    // A filled table takes the height of the window below the head; the empty state only its own.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->setStretchFactor(m_card, empty ? 0 : 1);
    layout->setStretch(layout->count() - 1, empty ? 1 : 0);
    m_table->scrollToTop();
    Q_EMIT loaded();
}

void HistoryPage::exportWorkbook()
{
    XlsxSheet sheet;
    sheet.name = texts::exportFile::historySheet();
    sheet.columnWidths = { 20, 36, 44, 12, 30, 22 };
    QList<QVariant> header;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        header.append(HistoryModel::headerText(c));
    sheet.rows.append(header);
    for (const MovementRow &row : m_model->rows()) {
        QList<QVariant> line;
        for (int c = 0; c < HistoryModel::ColumnCount; ++c)
            line.append(HistoryModel::sheetValue(row, c));
        sheet.rows.append(line);
    }
    m_workbook->start(WorkbookExport::fileName(texts::exportFile::historyStem(), m_from, m_to), { sheet });
}
