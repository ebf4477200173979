/*
 * Runs the screen of one count: it loads the header, lines and unknown codes, turns scans, picked
 * products and typed figures into storage jobs, and shows what each job hands back. Input never
 * changes a row directly; the line that storage returns passes through showLine into the model,
 * the totals and the tint. m_shown keeps the header, totals and unknown codes beside the model's
 * lines and has to stay in step with them. Posting and cancelling ask first and then load again,
 * so that the controls follow the new status.
 */
#include "gui/stocktake/count_view.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/catalogue/quick_add_dialog.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/reports/workbook_export.h"
#include "gui/scanning/scan_input.h"
#include "gui/stocktake/count_lines_delegate.h"
#include "gui/stocktake/count_lines_model.h"
#include "gui/stocktake/counts_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QSortFilterProxyModel>

Q_LOGGING_CATEGORY(lcCount, "qelbo.stocktake")

namespace {

// Reads all three parts in one job, so apply gets them together. The braces fill CountScreenData
// by position: the order here must follow the order of its fields.
CountScreenData loadCountScreen(Database &db, qint64 countId)
{
    return { countById(db, countId), listCountLines(db, countId), listCountUnknown(db, countId) };
}

// The count's table paints its own surface, under its rows and under its head and scroll bar. The
// kit's table is see-through, so each repaint after a scan (the rows, the head whose selection moved,
// the scroll bar) first painted the card beneath it again, rounded body and shadow over the whole
// table, which cost more than the rows themselves. The card's rounded corners stay the card's: the
// table is clipped to them.
class CountTable : public DataTable {
public:
    explicit CountTable(QWidget *parent)
        : DataTable(parent)
    {
        // The attribute promises Qt that the widget paints every pixel asked for, so what lies
        // beneath is not drawn first. Without the fills below, old pixels would stay where nothing
        // is painted. Table and viewport are separate widgets, and each needs the attribute and
        // its own fill.
        setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // In a scroll area paintEvent receives the viewport's painting; the paint event of the table
    // widget itself passes only through here.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            fill(this, static_cast<QPaintEvent *>(event)->region());
        return DataTable::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        // The fill comes first, or it would cover the rows. Its painter is gone when fill returns,
        // which matters because a widget takes only one active painter at a time.
        fill(viewport(), event->region());
        DataTable::paintEvent(event);
    }

private:
    static void fill(QWidget *widget, const QRegion &region)
    {
        QPainter p(widget);
        // Only the rectangles asked for are filled: when two distant rows are repainted, the space
        // between them is left alone.
        for (const QRect &r : region)
            p.fillRect(r, Theme::color(Token::Surface));
    }
};

} // namespace

CountView::CountView(const PageContext &context, qint64 countId, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_countId(countId)
{
    setObjectName(QStringLiteral("countView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);
    buildHead();
    layout->addWidget(m_head);
    buildScan(layout);
    buildTotals(layout);
    buildTable(layout);
    // The export button is switched off while a workbook is being written, and finished switches
    // it on again.
    m_workbook = new WorkbookExport(this);
    connect(m_workbook, &WorkbookExport::finished, this, [this] { m_export->setEnabled(true); });
    // Last, because apply sets widgets and models from all four build steps.
    load();
}

void CountView::buildHead()
{
    // The title starts as the bare number; apply adds the scope and the status once the header is
    // loaded.
    m_head = new PageHead(texts::stocktake::number(m_countId), this);
    m_back = new Button(Button::Variant::Ghost, texts::stocktake::back(), m_head);
    m_back->setObjectName(QStringLiteral("countBack"));
    m_head->addWidget(m_back);
    m_head->addStretch();
    m_export = new Button(texts::stocktake::exportXlsx(), m_head);
    m_export->setObjectName(QStringLiteral("countExport"));
    m_cancel = new Button(Button::Variant::Secondary, texts::stocktake::cancel(), m_head);
    m_cancel->setObjectName(QStringLiteral("countCancel"));
    m_post = new Button(Button::Variant::Primary, texts::stocktake::post(), m_head);
    m_post->setObjectName(QStringLiteral("countPost"));
    for (Button *b : { m_export, m_cancel, m_post }) {
        m_head->addWidget(b);
        // Only the owner reads the result, cancels and posts; a cashier counts.
        b->setVisible(m_context.owner());
    }
    connect(m_back, &QAbstractButton::clicked, this, &CountView::backRequested);
    connect(m_export, &QAbstractButton::clicked, this, &CountView::exportWorkbook);
    connect(m_cancel, &QAbstractButton::clicked, this, &CountView::askCancel);
    connect(m_post, &QAbstractButton::clicked, this, &CountView::askPost);
    // Posting takes a chord, as a sale does: a scanner's Enter is a plain one.
    m_post->setKeyHint({ QStringLiteral("Ctrl"), QStringLiteral("Enter") });
    // Two shortcuts, because Qt tells the main Return key from the Enter key of the number pad.
    // They work while the focus is in this view or one of its children.
    for (const QKeySequence &keys :
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut exists for a cashier too, whose post button is hidden, so the role is
            // asked again here.
            if (m_context.owner())
                askPost();
        });
    }
}

void CountView::buildScan(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::gap);
    // A typed title finds its product as at the cash desk; a code nobody knows is handed over and
    // listed apart, whoever counts.
    m_scan = new ScanInput(m_context.storage, ScanInput::Mode::PickOrCode, this);
    m_scan->setObjectName(QStringLiteral("countScan"));
    m_scan->setAutoFocus(true);
    m_scan->setGlobal(true);
    pageFocus::markMainInput(m_scan->lineEdit());
    row->addWidget(m_scan, 1);
    m_setQty = new Button(Button::Variant::Secondary, texts::stocktake::setQty(), this);
    m_setQty->setObjectName(QStringLiteral("countSetQty"));
    row->addWidget(m_setQty);
    layout->addLayout(row);
    m_hint
        = new QLabel(m_context.owner() ? texts::stocktake::scanHint() : texts::stocktake::blindHint(), this);
    m_hint->setProperty("tone", QStringLiteral("muted"));
    layout->addWidget(m_hint);
    // The scan field ends in one of two ways: a product picked from the list is counted by its
    // variant, while a code goes to countCode, where storage decides whose it is.
    connect(
        m_scan, &ScanInput::variantPicked, this, [this](const StockRow &r) { countVariant(r.variant_id); });
    connect(m_scan, &ScanInput::codeEntered, this, &CountView::countCode);
    connect(m_setQty, &QAbstractButton::clicked, this, &CountView::editCurrentQty);
}

void CountView::buildTotals(QVBoxLayout *layout)
{
    auto *card = new Card(true, this);
    m_totalsBox = card;
    m_shortRow = new KeyValueRow(texts::stocktake::shortfall(), {}, card);
    m_shortRow->setObjectName(QStringLiteral("countShort"));
    m_shortRow->valueWidget()->setProperty("tone", QStringLiteral("danger"));
    m_surplusRow = new KeyValueRow(texts::stocktake::surplus(), {}, card);
    m_surplusRow->setObjectName(QStringLiteral("countSurplus"));
    card->addWidget(m_shortRow);
    card->addWidget(m_surplusRow);
    // The totals are the expected figures summed: a blind count does not show them.
    card->setVisible(m_context.owner());
    layout->addWidget(card);

    m_unknownBox = new Card(true, this);
    m_unknownBox->setObjectName(QStringLiteral("countUnknown"));
    // The rows sit in a layout of their own, so that showUnknown can empty it completely without
    // touching the card's other contents.
    m_unknownLayout = new QVBoxLayout;
    m_unknownLayout->setContentsMargins(0, 0, 0, 0);
    m_unknownLayout->setSpacing(Theme::gapXs);
    static_cast<Card *>(m_unknownBox)->contentLayout()->addLayout(m_unknownLayout);
    // Hidden until there is something to list. Unlike the totals it depends on no role, so a
    // cashier sees the unknown codes as well.
    m_unknownBox->hide();
    layout->addWidget(m_unknownBox);
}

void CountView::buildTable(QVBoxLayout *layout)
{
    auto *card = new Card(false, this);
    m_model = new CountLinesModel(this);
    m_model->setBlind(!m_context.owner());
    // The table shows the proxy's rows, which follow the sorting, while the model's rows follow
    // the order of arrival. Row numbers must be mapped whenever they pass from one to the other,
    // as showLine, repaintRow and exportWorkbook do.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(CountLinesModel::SortRole);
    m_table = new CountTable(card);
    m_table->setObjectName(QStringLiteral("countTable"));
    m_table->setModel(m_proxy);
    // The head highlights no sections, yet on the table's selection it would repaint whole each time
    // a scan moves the current row, and the card's corners with it: it gets a selection of its own.
    m_table->horizontalHeader()->setSelectionModel(
        new QItemSelectionModel(m_proxy, m_table->horizontalHeader()));
    m_table->setNumberColumns(
        { CountLinesModel::Expected, CountLinesModel::Counted, CountLinesModel::Difference });
    m_delegate = new CountLinesDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    // Fixed widths rather than widths measured from the rows: a scan then costs no measuring.
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Barcode and the three figures take 170 + 3 × 110 = 500 pixels when all are shown; the
    // product gets what is left.
    header->setSectionResizeMode(CountLinesModel::Product, QHeaderView::Stretch);
    m_table->setColumnWidth(CountLinesModel::Barcode, 170);
    for (int c = CountLinesModel::Expected; c <= CountLinesModel::Difference; ++c)
        m_table->setColumnWidth(c, 110);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(CountLinesModel::Product, Qt::AscendingOrder);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The model already gives nothing for these two columns in a blind count; hiding them spares
    // the cashier two empty columns.
    m_table->setColumnHidden(CountLinesModel::Expected, m_model->isBlind());
    m_table->setColumnHidden(CountLinesModel::Difference, m_model->isBlind());
    card->addWidget(m_table, 1);
    layout->addWidget(card, 1);
    connect(m_model, &CountLinesModel::qtyTyped, this, &CountView::typeQty);
}

void CountView::load()
{
    if (!m_context.storage)
        return;
    // The job captures a copy of the id and not the view. Here and in the other jobs, widgets are
    // touched only in the answer's callbacks.
    const qint64 id = m_countId;
    m_context.storage->run(
        this, m_loadTicket, [id](Database &db) { return loadCountScreen(db, id); },
        [this](const CountScreenData &loaded) { apply(loaded); },
        [this](const QString &error) { failed(texts::stocktake::notLoaded(error)); });
}

void CountView::apply(const CountScreenData &screen)
{
    m_shown.header = screen.header;
    // Asked after the new header is stored. This one value then decides whether cells can be
    // edited and whether the scan row, cancel and post are shown.
    const bool open = isOpen();
    // Without a header the bare number stays as the title, and the log line below says "missing".
    if (m_shown.header)
        m_head->setTitle(texts::stocktake::number(m_countId) + QStringLiteral(" · ")
            + CountsModel::scopeText(*m_shown.header) + QStringLiteral(" · ")
            + CountsModel::statusText(m_shown.header->status));
    m_model->setEditable(open);
    m_model->setLines(screen.lines);
    // Summed over all lines once per load; afterwards showLine only corrects the sums by the line
    // that changed.
    m_shown.totals = countTotals(screen.lines);
    m_shown.unknown = screen.unknown;
    m_scan->setVisible(open);
    m_setQty->setVisible(open);
    m_hint->setVisible(open);
    m_cancel->setVisible(open && m_context.owner());
    m_post->setVisible(open && m_context.owner());
    showUnknown();
    showTotals();
    if (open)
        m_scan->focus();
    qCInfo(lcCount).noquote() << "count" << m_countId << "shown:" << screen.lines.size() << "lines,"
                              << (m_shown.header ? countStatusKey(m_shown.header->status)
                                                 : QStringLiteral("missing"));
    Q_EMIT loaded();
}

void CountView::countCode(const QString &code)
{
    if (!m_context.storage || !isOpen())
        return;
    const qint64 id = m_countId;
    const std::optional<qint64> user = m_context.session.userId();
    // No ticket: every scan counts, in the order the scanner gave them.
    m_context.storage->run(
        this, [id, code, user](Database &db) { return addCountScan(db, id, code, user); },
        [this](const CountScanResult &result) {
            // A result with a line means the code was known and counted. Otherwise it may carry an
            // unknown code, and with neither there is nothing to show.
            if (result.line) {
                showLine(*result.line);
                return;
            }
            if (!result.unknown)
                return;
            // A code already listed is replaced in place, so one scanned three times keeps a
            // single row with the number of scans that storage returned. Only a new code is
            // appended.
            bool listed = false;
            for (CountUnknownCode &known : m_shown.unknown) {
                if (known.code == result.unknown->code) {
                    known = *result.unknown;
                    listed = true;
                }
            }
            if (!listed)
                m_shown.unknown.append(*result.unknown);
            showUnknown();
            qCInfo(lcCount).noquote() << "count" << m_countId << "unknown code" << result.unknown->code;
            Q_EMIT unknownListed(result.unknown->code);
        },
        [this](const QString &error) { failed(texts::stocktake::notSaved(error)); });
}

void CountView::countVariant(qint64 variantId)
{
    if (!m_context.storage || !isOpen())
        return;
    const qint64 id = m_countId;
    const std::optional<qint64> user = m_context.session.userId();
    m_context.storage->run(
        this, [id, variantId, user](Database &db) { return addCountUnit(db, id, variantId, user); },
        [this](const CountLine &line) { showLine(line); },
        [this](const QString &error) { failed(texts::stocktake::notSaved(error)); });
}

// Reached from the table through the delegate and the model's qtyTyped. A refused text is never
// stored, and since the model was not changed, the cell shows its old figure again.
void CountView::typeQty(qint64 variantId, const QString &text)
{
    const std::optional<double> qty = parseQty(text);
    // Zero is a valid count, meaning that nothing was found on the shelf; a figure such as -1 is
    // refused.
    if (!qty || *qty < 0) {
        notify(this, texts::stocktake::badQty(), NotifyLevel::Error);
        return;
    }
    if (!m_context.storage || !isOpen())
        return;
    const qint64 id = m_countId;
    const double value = *qty;
    const std::optional<qint64> user = m_context.session.userId();
    m_context.storage->run(
        this,
        [id, variantId, value, user](Database &db) { return setCountedQty(db, id, variantId, value, user); },
        [this](const CountLine &line) { showLine(line); },
        [this](const QString &error) { failed(texts::stocktake::notSaved(error)); });
}

// Every counted line comes through here, whether from a scan, a picked product, a typed figure or
// a quick add. The line is the stored state and not an increment, so it replaces what the row
// held.
void CountView::showLine(const CountLine &line)
{
    const int before = m_model->rowOfVariant(line.variant_id);
    // The old line has to leave the totals before applyLine overwrites it. If a difference goes
    // from -3 to -2, the -3 is taken out and the -2 put in; without the first step both would be
    // summed.
    if (before >= 0)
        addToTotals(m_shown.totals, m_model->lines().at(before), -1);
    addToTotals(m_shown.totals, line, 1);
    const int source = m_model->applyLine(line);
    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(source, CountLinesModel::Product));
    // Read before the delegate is given the new variant, or the row losing its tint could no
    // longer be found.
    const qint64 previous = m_delegate->recentVariant();
    m_delegate->setRecentVariant(line.variant_id);
    m_table->setCurrentIndex(shown);
    m_table->scrollTo(shown);
    // The tint leaves one row for another: those two are painted again, where they are after the
    // scroll, and the rest of the table only where it moved.
    repaintRow(previous);
    repaintRow(line.variant_id);
    showTotals();
    qCInfo(lcCount).noquote() << "count" << m_countId << "variant" << line.variant_id << "counted"
                              << formatQty(line.counted);
    Q_EMIT counted(line.variant_id);
}

void CountView::repaintRow(qint64 variantId)
{
    const int source = m_model->rowOfVariant(variantId);
    // On the first line after opening, the previous variant is 0, which has no row, and there is
    // nothing to repaint.
    if (source < 0)
        return;
    // From the model's row to the row on screen, and from there to its height and position in the
    // viewport. The whole width is updated because the tint covers every cell.
    const int row = m_proxy->mapFromSource(m_model->index(source, 0)).row();
    m_table->viewport()->update(QRect(0, m_table->rowViewportPosition(row), m_table->viewport()->width(),
        m_table->QTableView::rowHeight(row)));
}

// Builds the list anew each time from m_shown.unknown, so callers change that list first and then
// call this.
void CountView::showUnknown()
{
    while (QLayoutItem *item = m_unknownLayout->takeAt(0)) {
        // takeAt hands the item over without deleting it or its widget, so both are deleted here.
        // A row's label and button are its children and go with it.
        delete item->widget();
        delete item;
    }
    m_unknownBox->setVisible(!m_shown.unknown.isEmpty());
    if (m_shown.unknown.isEmpty())
        return;
    auto *title = new QLabel(texts::stocktake::unknownTitle(), m_unknownBox);
    title->setFont(Theme::sectionTitleFont());
    m_unknownLayout->addWidget(title);
    for (const CountUnknownCode &u : m_shown.unknown) {
        auto *row = new QWidget(m_unknownBox);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Theme::gap);
        auto *label = new QLabel(texts::stocktake::unknownLine(u.code, u.scans), row);
        label->setProperty("tone", QStringLiteral("warn"));
        h->addWidget(label, 1);
        if (m_context.owner() && isOpen()) {
            auto *add = new Button(Button::Variant::Secondary, texts::stocktake::quickAdd(), row);
            add->setSize(ControlSize::Sm);
            add->setObjectName(QStringLiteral("countQuickAdd"));
            // The button keeps its own copy of the code, because the list entry u refers to may be
            // replaced or removed before the click.
            const QString code = u.code;
            connect(add, &QAbstractButton::clicked, this, [this, code] { openQuickAdd(code); });
            h->addWidget(add);
        }
        m_unknownLayout->addWidget(row);
    }
}

void CountView::showTotals()
{
    // A blind count leaves the rows' values unset, besides the card being hidden.
    if (m_model->isBlind())
        return;
    const CountTotals &t = m_shown.totals;
    m_shortRow->setValue(texts::stocktake::totalsLine(
        formatQty(t.short_qty), formatMoney(t.short_purchase), formatMoney(t.short_sale)));
    m_surplusRow->setValue(texts::stocktake::totalsLine(
        formatQty(t.surplus_qty), formatMoney(t.surplus_purchase), formatMoney(t.surplus_sale)));
}

void CountView::editCurrentQty()
{
    QModelIndex current = m_table->currentIndex();
    // With no current row the first one on screen is taken; in an empty table that index is
    // invalid too, and nothing opens.
    if (!current.isValid())
        current = m_proxy->index(0, 0);
    if (!current.isValid())
        return;
    // The current cell may be in any column, so the edit moves to the counted cell of the same
    // row, the only one the model lets be edited.
    const QModelIndex cell = m_proxy->index(current.row(), CountLinesModel::Counted);
    m_table->setCurrentIndex(cell);
    m_table->edit(cell);
}

void CountView::openQuickAdd(const QString &code)
{
    // One dialog at a time: a click on another code does nothing while one is there.
    if (m_quickAdd)
        return;
    m_quickAdd = new QuickAddDialog(m_context.storage, code, texts::stocktake::quickAdd(), this);
    connect(m_quickAdd, &QuickAddDialog::done, this, [this, code](const StockRow &row) {
        // Removed by its code and not by a position, since further scans may have changed the list
        // while the dialog was open.
        m_shown.unknown.removeIf([&code](const CountUnknownCode &u) { return u.code == code; });
        showUnknown();
        // The code was scanned before it was known: its scans count now.
        const qint64 id = m_countId;
        const qint64 variant = row.variant_id;
        const std::optional<qint64> user = m_context.session.userId();
        m_context.storage->run(
            this,
            [id, code, variant, user](Database &db) { return countUnknownAs(db, id, code, variant, user); },
            [this](const CountLine &line) { showLine(line); },
            [this](const QString &error) { failed(texts::stocktake::notSaved(error)); });
        // The dialog is the sender of the signal being handled, so it is hidden at once but
        // deleted only when control is back in the event loop.
        m_quickAdd->hide();
        m_quickAdd->deleteLater();
    });
    connect(m_quickAdd, &QuickAddDialog::closed, this, [this] {
        m_quickAdd->hide();
        m_quickAdd->deleteLater();
    });
    m_quickAdd->open();
}

void CountView::askPost()
{
    if (!m_context.storage || m_posting || !isOpen())
        return;
    const qint64 id = m_countId;
    // Set before the job starts, so a second click or chord is ignored while the number is read,
    // while the question is open and while the posting runs. Each way out has to clear it: a "no",
    // a failed reading, and both ends of post.
    m_posting = true;
    // The number the question names is read now, not when the screen was loaded.
    m_context.storage->run(
        this, [id](Database &db) { return countUncounted(db, id); },
        [this](qint64 uncounted) {
            qCInfo(lcCount) << "count" << m_countId << "asks to post," << uncounted << "uncounted";
            confirm(this, texts::stocktake::postConfirm(uncounted), [this](bool yes) {
                if (yes)
                    post();
                else
                    m_posting = false;
            });
        },
        [this](const QString &error) {
            m_posting = false;
            failed(texts::stocktake::notSaved(error));
        });
}

// Called only after a "yes" in askPost, with m_posting still set; both callbacks clear it.
void CountView::post()
{
    const qint64 id = m_countId;
    const std::optional<qint64> user = m_context.session.userId();
    m_context.storage->run(
        this, [id, user](Database &db) { return postCount(db, id, true, user); },
        [this](const CountPosting &p) {
            m_posting = false;
            qCInfo(lcCount) << "count" << m_countId << "posted:" << p.writeoffs << "write-offs,"
                            << p.receipt_lines << "received," << p.zeroed << "zeroed";
            notify(this, texts::stocktake::posted(), NotifyLevel::Info);
            // Loading again fetches the new status, and apply then hides the scan row and the
            // buttons if the count is no longer open.
            load();
            Q_EMIT closed();
        },
        [this](const QString &error) {
            m_posting = false;
            failed(error);
        });
}

void CountView::askCancel()
{
    if (!m_context.storage || !isOpen())
        return;
    confirm(this, texts::stocktake::cancelConfirm(), [this](bool yes) {
        if (!yes)
            return;
        // The job is built only after the "yes". It returns no value, so its success callback
        // takes no argument.
        const qint64 id = m_countId;
        const std::optional<qint64> user = m_context.session.userId();
        m_context.storage->run(
            this, [id, user](Database &db) { cancelCount(db, id, user); },
            [this] {
                notify(this, texts::stocktake::cancelled(), NotifyLevel::Info);
                load();
                Q_EMIT closed();
            },
            [this](const QString &error) { failed(error); });
    });
}

void CountView::exportWorkbook()
{
    // Five widths for the model's five columns. The rows below are put together by hand and must
    // keep the order of the Column enum, from which the head is made.
    XlsxSheet sheet { texts::stocktake::sheet(), { 48, 16, 12, 12, 12 }, {} };
    QList<QVariant> head;
    for (int c = 0; c < CountLinesModel::ColumnCount; ++c)
        head.append(CountLinesModel::headerText(c));
    sheet.rows.append(head);
    // Goes through the proxy, so the sheet has the order the table shows at that moment. The
    // figures are written as numbers and not as formatted texts. lines() gives the expected
    // figures in blind mode too, which is why the button is shown to the owner only.
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const CountLine &line = m_model->lines().at(m_proxy->mapToSource(m_proxy->index(r, 0)).row());
        sheet.rows.append({ productLabel(line.title, line.variant_name, line.variant_count),
            line.barcode.value_or(QString()), line.expected, line.counted, line.difference() });
    }
    // The count's number ends the file name: count 12 gives a name ending in "_12.xlsx".
    m_workbook->start(texts::stocktake::exportStem() + QStringLiteral("_%1.xlsx").arg(m_countId), { sheet });
    // If start left nothing running, the button stays usable; otherwise it waits for finished.
    m_export->setEnabled(!m_workbook->isBusy());
}

// The common end of failed jobs. It only tells the user: rows and totals change on success alone,
// so the screen keeps the last figures that storage returned.
void CountView::failed(const QString &message)
{
    notify(this, message, NotifyLevel::Error);
}
