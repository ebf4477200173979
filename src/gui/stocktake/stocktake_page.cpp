/*
 * Stacks two screens, the list of counts and at most one opened count, and moves between them.
 * Rows are read in a storage job and reach the widgets through apply, which also fills the
 * category choice. Starting a count stores it first and opens it by the id that comes back; a
 * click on a row opens an existing one the same way. Leaving the count drops its view and reads
 * the list again, so the list shows what changed meanwhile. The session's role decides both which
 * controls are visible and which rows are kept.
 */
#include "gui/stocktake/stocktake_page.h"

#include "core/base/texts.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/stocktake/count_view.h"
#include "gui/stocktake/counts_model.h"

#include <QLoggingCategory>
#include <QStackedLayout>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcStocktake, "qelbo.stocktake")

StocktakePage::StocktakePage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("stocktakePage"));
    m_pages = new QStackedLayout(this);
    m_listPane = new QWidget(this);
    auto *layout = new QVBoxLayout(m_listPane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *head = new PageHead(texts::stocktake::title(), m_listPane);
    head->addStretch();
    m_scope = new SegmentedControl(head);
    m_scope->setObjectName(QStringLiteral("countScope"));
    m_scope->setLabel(texts::stocktake::scopeLabel());
    m_scope->setOptions({ { countScopeKey(CountScope::Scanned), texts::stocktake::scopeScanned() },
        { countScopeKey(CountScope::Category), texts::stocktake::scopeCategory() },
        { countScopeKey(CountScope::Shop), texts::stocktake::scopeShop() } });
    m_scope->setValue(countScopeKey(CountScope::Scanned));
    m_category = new SelectInput(head);
    m_category->setObjectName(QStringLiteral("countCategory"));
    m_category->setPlaceholderText(texts::stocktake::category());
    m_category->setMinimumWidth(180);
    // The initial scope is set before valueChanged is connected, so the handler below does not run
    // for it and the selector has to be hidden here.
    m_category->hide();
    m_start = new Button(Button::Variant::Primary, texts::stocktake::start(), head);
    m_start->setObjectName(QStringLiteral("countStart"));
    head->addWidget(m_scope);
    head->addWidget(m_category);
    head->addWidget(m_start);
    // A cashier counts what the owner started.
    m_scope->setVisible(m_context.owner());
    m_start->setVisible(m_context.owner());
    layout->addWidget(head);

    auto *card = new Card(false, m_listPane);
    auto *holder = new QWidget(card);
    m_stack = new QStackedLayout(holder);
    m_model = new CountsModel(this);
    m_table = new DataTable(holder);
    m_table->setObjectName(QStringLiteral("countsTable"));
    m_table->setModel(m_model);
    m_table->setClickable(true);
    m_table->setNumberColumns({ CountsModel::Number, CountsModel::Lines });
    m_table->setFlexibleColumns({ CountsModel::Scope, CountsModel::StartedBy });
    m_empty = new EmptyState(QStringLiteral("scan-barcode"), texts::stocktake::noCounts(), 40, holder);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    // The empty state stands in until the first load delivers rows, and stays if there is no
    // storage to read from.
    m_stack->setCurrentWidget(m_empty);
    card->addWidget(holder, 1);
    layout->addWidget(card, 1);
    m_pages->addWidget(m_listPane);
    // The keyboard starts where the work starts: the owner at what to count, a cashier at the list.
    pageFocus::markMainInput(m_context.owner() ? static_cast<QWidget *>(m_scope) : m_table);

    connect(m_scope, &SegmentedControl::valueChanged, this, [this](const QString &value) {
        m_category->setVisible(value == countScopeKey(CountScope::Category));
    });
    connect(m_start, &QAbstractButton::clicked, this, &StocktakePage::start);
    connect(m_table, &DataTable::rowClicked, this, [this](int row) {
        // The table shows the model without a proxy, so the clicked row is directly an index into
        // rows(); the bounds check comes before at(), which requires a valid index.
        if (row >= 0 && row < m_model->rows().size())
            openCount(m_model->rows().at(row).id);
    });
    load();
}

bool StocktakePage::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void StocktakePage::load()
{
    if (!m_context.storage)
        return;
    // The role is read here and captured by value, so the job works on the database without
    // touching the page.
    const bool owner = m_context.owner();
    m_context.storage->run(
        this, m_ticket,
        [owner](Database &db) {
            // The braces fill Choices in declaration order, counts and then categories. Categories
            // serve only the start controls, which a cashier does not see, so that query is
            // skipped for them.
            Choices c { listCounts(db), owner ? listCategories(db) : QList<CategoryRow> {} };
            // A cashier counts blind: a posted count's result would tell the ledger.
            if (!owner)
                c.counts.removeIf([](const CountHeader &h) { return h.status != CountStatus::Open; });
            return c;
        },
        [this](const Choices &c) { apply(c); },
        [this](
            const QString &error) { notify(this, texts::stocktake::notLoaded(error), NotifyLevel::Error); });
}

void StocktakePage::apply(const Choices &choices)
{
    m_model->setRows(choices.counts);
    // The two branches are different widget classes, so one is cast to QWidget to give the
    // conditional a common type.
    m_stack->setCurrentWidget(choices.counts.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
    qCInfo(lcStocktake) << "counts listed:" << choices.counts.size();
    QList<SelectOption> options;
    for (const CategoryRow &c : choices.categories)
        options.append({ QString::number(c.id), c.name, false });
    m_category->setOptions(options);
    // A reload can happen while any scope is selected, so visibility is worked out again from the
    // role and the current scope.
    m_category->setVisible(m_context.owner() && m_scope->value() == countScopeKey(CountScope::Category));
    Q_EMIT loaded();
}

void StocktakePage::start()
{
    if (!m_context.storage)
        return;
    const QString key = m_scope->value();
    // Any key other than the shop's or the category's means Scanned, so the scope always has a
    // value.
    const CountScope scope = key == countScopeKey(CountScope::Shop)
        ? CountScope::Shop
        : (key == countScopeKey(CountScope::Category) ? CountScope::Category : CountScope::Scanned);
    std::optional<qint64> category;
    if (scope == CountScope::Category) {
        // An empty value means no category is chosen. It has to stop here, because toLongLong
        // would turn it into 0 and the count would be started for category 0.
        if (m_category->value().isEmpty()) {
            notify(this, texts::stocktake::categoryNeeded(), NotifyLevel::Error);
            return;
        }
        category = m_category->value().toLongLong();
    }
    const std::optional<qint64> user = m_context.session.userId();
    // The button stays disabled until one of the two callbacks runs, so a second click cannot
    // start another count while the first is being stored. Both callbacks must enable it again.
    m_start->setEnabled(false);
    m_context.storage->run(
        this, [scope, category, user](Database &db) { return startCount(db, scope, category, user); },
        [this](qint64 id) {
            m_start->setEnabled(true);
            qCInfo(lcStocktake) << "count" << id << "started";
            openCount(id);
        },
        [this](const QString &error) {
            m_start->setEnabled(true);
            notify(this, error, NotifyLevel::Error);
        });
}

void StocktakePage::openCount(qint64 countId)
{
    // One count is open at a time: the previous view leaves the stack before the new one takes its
    // place. m_view is a QPointer, so it becomes null by itself once a discarded view is
    // destroyed.
    if (m_view) {
        m_pages->removeWidget(m_view);
        m_view->deleteLater();
    }
    m_view = new CountView(m_context, countId, this);
    connect(m_view, &CountView::backRequested, this, &StocktakePage::showList);
    // A posted or cancelled count refreshes the list behind it, while the view itself stays in
    // front until the user goes back.
    connect(m_view, &CountView::closed, this, &StocktakePage::load);
    m_pages->addWidget(m_view);
    m_pages->setCurrentWidget(m_view);
    Q_EMIT countOpened(countId);
}

void StocktakePage::showList()
{
    m_pages->setCurrentWidget(m_listPane);
    if (m_view) {
        m_pages->removeWidget(m_view);
        // This slot runs on a signal sent by the view itself, so the view is deleted later, from
        // the event loop, and not while its own signal is still being delivered.
        m_view->deleteLater();
    }
    // Counted lines change a count without closed() being sent, so the list is read again on every
    // return.
    load();
}
