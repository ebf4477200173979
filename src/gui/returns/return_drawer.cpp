/*
 * Runs a return from finding the sale to storing it, as stages over page widgets in one drawer
 * body. setStage shows the pages of the current stage. Typed numbers, clicks and scans lead either
 * to showSale, which builds rows from a loaded sale, or to addPicked, which adds rows for scanned
 * goods. A row's changed signal leads to recount, which derives the total, its split and whether
 * confirming is allowed; confirm then packs the rows into a ReturnRequest for post. Rows match
 * m_sale->items or m_freeVariants by position alone, so a row and its data must be added and
 * removed together.
 */
#include "gui/returns/return_drawer.h"

#include "core/base/app_error.h"
#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/large_total.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/printing/receipt_printing.h"
#include "gui/returns/return_line_row.h"
#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"
#include "gui/shell/shortcut_prefix.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReturn, "qelbo.return")

namespace {

// Values behind the mode and method selectors, compared in code and never displayed; the wording
// comes from texts. The options and the comparisons must use the same constants.
const QString kWithReceipt = QStringLiteral("receipt");
const QString kWithoutReceipt = QStringLiteral("free");
const QString kAsPaid = QStringLiteral("as-paid");
const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");

// Returns an empty container and, through layout, the box its caller fills. The widget has a
// parent but no place in the body yet: each build method ends by adding its page to bodyLayout(),
// so the order of those calls is the order on screen.
QWidget *page(QWidget *parent, QVBoxLayout **layout)
{
    auto *widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(Theme::gap);
    return widget;
}

// Anything but cash or card falls back to AsPaid, so the result is always a usable method.
RefundMethod methodOf(const QString &value)
{
    if (value == kCash)
        return RefundMethod::Cash;
    if (value == kCard)
        return RefundMethod::Card;
    return RefundMethod::AsPaid;
}

} // namespace

// All widgets are built before the first setStage, because it and the recount inside it touch the
// pages, the method selector, the total and the confirm button. The drawer starts in Pick even
// when a sale is given: openSale delivers its result through a callback, and showSale then moves
// on to Sale. If that sale is not found, Pick stays and a number can still be entered.
ReturnDrawer::ReturnDrawer(
    Storage *storage, QWidget *owner, const Session &session, std::optional<qint64> saleId)
    : Drawer(owner, texts::returnScreen::action(), true)
    , m_storage(storage)
    , m_session(session)
{
    setObjectName(QStringLiteral("returnDrawer"));
    // The owner alone may take goods back without a receipt; a cashier is not even offered it.
    if (session.isOwner() && !saleId) {
        m_mode = new SegmentedControl(body());
        m_mode->setObjectName(QStringLiteral("returnMode"));
        m_mode->setLabel(texts::returnScreen::mode());
        m_mode->setOptions({ { kWithReceipt, texts::returnScreen::withReceipt() },
            { kWithoutReceipt, texts::returnScreen::withoutReceipt() } });
        m_mode->setValue(kWithReceipt);
        // Coming back to the receipt side reopens the sale already loaded, with its rows as they
        // were left; Pick is shown only while no sale has been loaded.
        connect(m_mode, &SegmentedControl::valueChanged, this, [this](const QString &value) {
            setStage(value == kWithoutReceipt ? Stage::Free : (m_sale ? Stage::Sale : Stage::Pick));
        });
        auto *row = new QHBoxLayout;
        row->addWidget(m_mode);
        row->addStretch(1);
        bodyLayout()->addLayout(row);
    }
    buildPick();
    buildSale();
    buildFree();
    buildMoney();
    bodyLayout()->addStretch(1);

    m_total = new LargeTotal(formatMoney(0), true);
    m_total->setObjectName(QStringLiteral("returnTotal"));
    m_total->setProperty(ToastHost::kKeepClear, true);
    addFooterWidget(m_total, 1);
    m_confirm = new Button(Button::Variant::Primary, texts::returnScreen::confirm());
    m_confirm->setObjectName(QStringLiteral("returnConfirm"));
    m_confirm->setKeyHint({ shortcutPrefix(), QStringLiteral("Enter") });
    connect(m_confirm, &QPushButton::clicked, this, &ReturnDrawer::confirm);
    addFooterWidget(m_confirm);

    // A burst typed into any box here is taken back out of it by the window's listener and lands here.
    ScanListener::setCodeSink(this, [this](const QString &code) { onCode(code); });
    setStage(Stage::Pick);
    if (saleId)
        openSale(*saleId);
    else
        loadTodaySales();
}

void ReturnDrawer::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad; both count.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // On macOS Qt reports Command as ControlModifier and Control as MetaModifier, so testing for
    // either accepts both. The event is consumed even when confirm refuses to act.
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->accept();
        confirm();
        return;
    }
    Drawer::keyPressEvent(event);
}

void ReturnDrawer::buildPick()
{
    QVBoxLayout *layout = nullptr;
    m_pickPage = page(body(), &layout);
    auto *findRow = new QWidget(m_pickPage);
    auto *row = new QHBoxLayout(findRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::gap);
    m_number = new TextInput(findRow);
    m_number->setObjectName(QStringLiteral("returnNumber"));
    m_number->setPlaceholderText(QStringLiteral("000153"));
    m_number->lineEdit()->setInputMethodHints(Qt::ImhPreferNumbers);
    markAutofocus(m_number->lineEdit());
    connect(m_number, &TextInput::returnPressed, this, [this] { findNumber(m_number->text()); });
    // The old error speaks of the previous number, so the first edit clears it. The lambda reads
    // m_numberField when it runs, which is why it may be connected before the field is created
    // below.
    connect(m_number, &TextInput::textEdited, this, [this] { m_numberField->setError(QString()); });
    row->addWidget(m_number, 1);
    auto *find = new Button(texts::returnScreen::find(), findRow);
    find->setObjectName(QStringLiteral("returnFind"));
    connect(find, &QPushButton::clicked, this, [this] { findNumber(m_number->text()); });
    row->addWidget(find);
    m_numberField = new Field(texts::returnScreen::receiptNumber(), findRow, m_pickPage);
    layout->addWidget(m_numberField);

    auto *heading = new QLabel(texts::returnScreen::todaySales(), m_pickPage);
    heading->setFont(Theme::sectionTitleFont());
    layout->addWidget(heading);
    auto *card = new Card(false, m_pickPage);
    m_salesModel = new QStandardItemModel(0, 4, this);
    m_salesModel->setHorizontalHeaderLabels(
        { texts::returnScreen::receiptColumn(), texts::returnScreen::timeColumn(),
            texts::returnScreen::itemsColumn(), texts::returnScreen::sumColumn() });
    m_sales = new DataTable(card);
    m_sales->setObjectName(QStringLiteral("returnSales"));
    m_sales->setModel(m_salesModel);
    m_sales->setNumberColumns({ 2, 3 });
    m_sales->setFlexibleColumns({ 0 });
    m_sales->setClickable(true);
    m_sales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The sale's id travels in column 0 under Qt::UserRole, where showTodaySales puts it. Moving
    // the id to another column or role means changing both places.
    connect(m_sales, &DataTable::rowClicked, this,
        [this](int r) { openSale(m_salesModel->item(r, 0)->data(Qt::UserRole).toLongLong()); });
    card->addWidget(m_sales);
    m_noSales = new EmptyState(QStringLiteral("history"), texts::returnScreen::noSalesToday(), 40, card);
    card->addWidget(m_noSales);
    // The empty state stands in until the sales are loaded; showTodaySales then shows one of the
    // two.
    m_sales->hide();
    layout->addWidget(card);
    bodyLayout()->addWidget(m_pickPage);
}

void ReturnDrawer::buildSale()
{
    QVBoxLayout *layout = nullptr;
    m_salePage = page(body(), &layout);
    m_saleHead = new QLabel(m_salePage);
    m_saleHead->setObjectName(QStringLiteral("returnSaleHead"));
    m_saleHead->setProperty("tone", QStringLiteral("muted"));
    m_printSale = new Button(Button::Variant::Link, texts::slip::print(), m_salePage);
    m_printSale->setObjectName(QStringLiteral("returnPrintSale"));
    connect(m_printSale, &QAbstractButton::clicked, this, [this] {
        // m_sale is read at the click, so the button follows whichever sale is shown now.
        if (m_sale)
            receiptPrinting::preview(this, m_storage, m_session, { ReceiptDocument::Kind::Sale, m_sale->id });
    });
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(Theme::gapSm);
    headRow->addWidget(m_saleHead, 1);
    headRow->addWidget(m_printSale);
    layout->addLayout(headRow);
    auto *card = new Card(true, m_salePage);
    card->setObjectName(QStringLiteral("returnSaleLines"));
    // Kept because rows arrive later: addRow inserts them here and makes this layout's widget
    // their parent.
    m_saleLines = card->contentLayout();
    m_saleLines->setSpacing(0);
    layout->addWidget(card);
    m_reason = new TextInput(m_salePage);
    m_reason->setObjectName(QStringLiteral("returnReason"));
    m_reason->setPlaceholderText(texts::returnScreen::reasonHint());
    layout->addWidget(new Field(texts::returnScreen::reason(), m_reason, m_salePage));
    bodyLayout()->addWidget(m_salePage);
}

void ReturnDrawer::buildFree()
{
    QVBoxLayout *layout = nullptr;
    m_freePage = page(body(), &layout);
    m_scan = new ScanInput(m_storage, ScanInput::Mode::Pick, m_freePage);
    m_scan->setObjectName(QStringLiteral("returnScan"));
    m_scan->setPlaceholder(texts::returnScreen::scanHint());
    // No listener of its own: the window's listener takes a scan made in a quantity, price or note box
    // back out of it and hands the code to onCode, which counts it as scanned into this field.
    m_scan->setGlobal(false);
    connect(m_scan, &ScanInput::variantPicked, this, &ReturnDrawer::addPicked);
    layout->addWidget(m_scan);
    auto *card = new Card(true, m_freePage);
    card->setObjectName(QStringLiteral("returnFreeLines"));
    m_freeLines = card->contentLayout();
    m_freeLines->setSpacing(0);
    // Shares the layout with the rows and is hidden once addPicked adds the first of them.
    m_freeEmpty = new EmptyState(QStringLiteral("scan-barcode"), texts::returnScreen::emptyFree(), 40, card);
    m_freeLines->addWidget(m_freeEmpty);
    layout->addWidget(card);
    m_note = new TextInput(m_freePage);
    m_note->setObjectName(QStringLiteral("returnNote"));
    m_note->setPlaceholderText(texts::returnScreen::noteHint());
    m_noteField = new Field(texts::common::note(), m_note, m_freePage);
    connect(m_note, &TextInput::textEdited, this, [this] { m_noteField->setError(QString()); });
    layout->addWidget(m_noteField);
    bodyLayout()->addWidget(m_freePage);
}

void ReturnDrawer::buildMoney()
{
    QVBoxLayout *layout = nullptr;
    m_moneyPage = page(body(), &layout);
    m_method = new SelectInput(m_moneyPage);
    m_method->setObjectName(QStringLiteral("returnMethod"));
    m_method->setAccessibleName(texts::returnScreen::method());
    m_method->setOptions({ { kAsPaid, texts::returnScreen::asPaid() },
        { kCash, texts::returnScreen::toCash() }, { kCard, texts::returnScreen::toCard() } });
    m_method->setValue(kAsPaid);
    m_method->setFixedWidth(220);
    // recount takes no argument, so the signal's value is dropped and the method is read back from
    // m_method. The total does not depend on it; only the split changes.
    connect(m_method, &SelectInput::valueChanged, this, &ReturnDrawer::recount);
    layout->addWidget(new Field(texts::returnScreen::method(), m_method, m_moneyPage), 0, Qt::AlignLeft);
    m_split = new QLabel(m_moneyPage);
    m_split->setObjectName(QStringLiteral("returnSplit"));
    m_split->setProperty("tone", QStringLiteral("muted"));
    layout->addWidget(m_split);
    bodyLayout()->addWidget(m_moneyPage);
}

// The one place that switches pages, title and focus. m_stage is stored first because recount and
// lineRows both choose their rows by it. Rows of the page being hidden are neither cleared nor
// counted, and typed text stays in its boxes.
void ReturnDrawer::setStage(Stage stage)
{
    m_stage = stage;
    m_pickPage->setVisible(stage == Stage::Pick);
    m_salePage->setVisible(stage == Stage::Sale);
    m_freePage->setVisible(stage == Stage::Free);
    m_moneyPage->setVisible(stage != Stage::Pick);
    // m_mode is null for a cashier and when the drawer was opened for a given sale. Setting it
    // here keeps the selector in step when the stage changes by another way, such as a sale found
    // by number. Pick and Sale both stand for "with receipt".
    if (m_mode)
        m_mode->setValue(stage == Stage::Free ? kWithoutReceipt : kWithReceipt);
    if (stage == Stage::Sale && m_sale)
        setTitle(texts::returnScreen::titleFor(m_sale->number()));
    else
        setTitle(texts::returnScreen::action());
    recount();
    // Focus is set after the pages are shown, since a widget on a hidden page cannot take it at
    // once.
    if (stage == Stage::Pick)
        m_number->lineEdit()->setFocus();
    else if (stage == Stage::Free)
        m_scan->focus();
    else
        focusFirstLine();
}

void ReturnDrawer::loadTodaySales()
{
    if (!m_storage)
        return;
    // Taken before the job is handed over and captured by value, so the query's day does not
    // depend on when it runs.
    const QString day = today();
    m_storage->run(
        this, [day](Database &db) { return salesOfDay(db, day); },
        [this](const QList<SaleListRow> &rows) { showTodaySales(rows); },
        [this](const QString &message) {
            notify(this, texts::returnScreen::salesNotLoaded(message), NotifyLevel::Error);
        });
}

void ReturnDrawer::showTodaySales(const QList<SaleListRow> &rows)
{
    // removeRows leaves the column headers from buildPick in place; the model's clear() would drop
    // them too.
    m_salesModel->removeRows(0, m_salesModel->rowCount());
    for (const SaleListRow &sale : rows) {
        auto *number = new QStandardItem(formatReceiptNo(sale.till, sale.receipt_no));
        number->setData(sale.id, Qt::UserRole);
        // Takes five characters from index 11, which in a moment written as date, separator and
        // time are the hour and minute: 14:35 out of 14:35:07.
        m_salesModel->appendRow({ number, new QStandardItem(sale.created_at.mid(11, 5)),
            new QStandardItem(formatQty(double(sale.items))), new QStandardItem(formatMoney(sale.total)) });
    }
    m_sales->setVisible(!rows.isEmpty());
    m_noSales->setVisible(rows.isEmpty());
    m_sales->fitHeightToRows();
    Q_EMIT salesListed();
}

void ReturnDrawer::findNumber(const QString &text)
{
    // Text that does not parse as a receipt number is refused under the field, without a query.
    const std::optional<ReceiptNo> number = parseReceiptNo(text);
    if (!number) {
        m_numberField->setError(texts::returnScreen::numberUnreadable());
        return;
    }
    m_numberField->setError(QString());
    if (!m_storage)
        return;
    const ReceiptNo wanted = *number;
    m_storage->run(
        this, [wanted](Database &db) { return saleForReturn(db, wanted); },
        [this](const std::optional<ReturnableSale> &sale) {
            if (!sale) {
                // The user typed this number, so the refusal belongs at the field and focus
                // returns there for a correction. openSale has no typed number to point at and
                // uses a notification instead.
                m_numberField->setError(texts::returns::saleNotFound());
                m_number->lineEdit()->setFocus();
                return;
            }
            showSale(sale);
        },
        [this](const QString &message) {
            notify(this, texts::returnScreen::saleNotLoaded(message), NotifyLevel::Error);
        });
}

void ReturnDrawer::openSale(qint64 saleId)
{
    // m_storage is a QPointer and turns null if the storage is destroyed, so each method that
    // starts a job tests it first.
    if (!m_storage)
        return;
    m_storage->run(
        this, [saleId](Database &db) { return saleForReturn(db, saleId); },
        [this](const std::optional<ReturnableSale> &sale) {
            if (!sale) {
                notify(this, texts::returns::saleNotFound(), NotifyLevel::Error);
                return;
            }
            showSale(sale);
        },
        [this](const QString &message) {
            notify(this, texts::returnScreen::saleNotLoaded(message), NotifyLevel::Error);
        });
}

// Expects a sale that holds a value: it is dereferenced without a test, and both callers return
// early on an empty one.
void ReturnDrawer::showSale(const std::optional<ReturnableSale> &sale)
{
    // The old rows go before m_sale is replaced, since countSaleLine would otherwise pair them
    // with the new sale's items. m_sale is set before rows are added, so a recount set off while
    // they are being filled finds an item at each row's index.
    clearRows();
    m_sale = sale;
    m_saleHead->setText(formatStoredMoment(sale->created_at) + QStringLiteral(" · ")
        + formatMoney(sale->total)
        + (sale->user_name ? QStringLiteral(" · ") + *sale->user_name : QString()));
    bool anyLeft = false;
    for (const ReturnableItem &item : sale->items) {
        ReturnLineRow *row
            = addRow(productLabel(item.title, item.variant_name, item.variant_count), false, m_saleLines);
        row->setInfo(
            texts::returnScreen::soldAndReturned(formatQty(item.sold_qty), formatQty(item.returned_qty)));
        const double left = item.returnableQty();
        // The stepper's limit is what can still come back. With nothing left, the row stays
        // visible but disabled at 0, which counts as a zero refund and does not block the other
        // lines.
        row->qtyStepper()->setMaximum(left);
        row->setQty(QStringLiteral("0"));
        row->setEnabled(left > 0);
        anyLeft = anyLeft || left > 0;
    }
    if (!anyLeft) {
        auto *all = new QLabel(texts::returnScreen::allReturned());
        // clearRows finds the label by this name, so the two strings must stay equal. It is
        // created without a parent; adding it to the layout gives it one.
        all->setObjectName(QStringLiteral("returnAllReturned"));
        all->setProperty("tone", QStringLiteral("muted"));
        m_saleLines->addWidget(all);
    }
    // Comes after the rows are built, because setStage counts them and focuses the first enabled
    // one.
    setStage(Stage::Sale);
    qCInfo(lcReturn) << "return: sale" << sale->id << "shown," << sale->items.size() << "lines";
    Q_EMIT saleShown();
}

void ReturnDrawer::clearRows()
{
    // Deleted at once and not by deleteLater, so no old row is left in the layout beside the new
    // ones. This must therefore not be called from a signal of one of these rows.
    for (ReturnLineRow *row : std::as_const(m_saleRows))
        delete row;
    m_saleRows.clear();
    // Exists only after a sale with nothing left to return; otherwise findChild gives null, and
    // deleting null does nothing.
    delete m_saleLines->parentWidget()->findChild<QLabel *>(QStringLiteral("returnAllReturned"));
}

// withPrice decides both whether the row has a price box and which list it joins, so into must be
// the layout of the same kind: m_freeLines with a price, m_saleLines without.
ReturnLineRow *ReturnDrawer::addRow(const QString &label, bool withPrice, QVBoxLayout *into)
{
    auto *row = new ReturnLineRow(label, withPrice, into->parentWidget());
    connect(row, &ReturnLineRow::changed, this, &ReturnDrawer::recount);
    into->addWidget(row);
    row->show();
    (withPrice ? m_freeRows : m_saleRows).append(row);
    return row;
}

void ReturnDrawer::addPicked(const StockRow &stock)
{
    // A pick that arrives while another page is shown is dropped, so no line is added out of
    // sight.
    if (m_stage != Stage::Free)
        return;
    const qsizetype known = m_freeVariants.indexOf(stock.variant_id);
    // A variant has one row at most. Scanning it again raises the quantity by one step and leaves
    // the price alone, so a price changed by hand survives.
    if (known >= 0) {
        ReturnLineRow *row = m_freeRows.at(known);
        row->setQty(Stepper::step(row->qty(), 1, 0));
        recount();
        return;
    }
    ReturnLineRow *row = addRow(productLabel(stock), true, m_freeLines);
    // Appended right after the row itself, which keeps index i the same in m_freeRows and
    // m_freeVariants; request depends on that.
    m_freeVariants.append(stock.variant_id);
    row->setPrice(moneyInputText(stock.sale_price));
    row->setQty(QStringLiteral("1"));
    m_freeEmpty->hide();
    // Called outright, so the total is right whether or not the setters above emit changed.
    recount();
    showInBody(row);
}

void ReturnDrawer::onCode(const QString &code)
{
    switch (m_stage) {
    case Stage::Pick:
        // A receipt's printed code: shown where a typed number would be, and looked up.
        m_number->setText(code);
        // Called directly, so a scanned number is looked up without Enter or the button.
        findNumber(code);
        break;
    case Stage::Free:
        m_scan->resolveCode(code);
        break;
    case Stage::Sale:
        // The lines come from the sale; a scanned code has nothing to add to them.
        notify(this, texts::scanGuard::codeNotTaken(), NotifyLevel::Warn);
        break;
    }
}

// index addresses both m_saleRows and m_sale->items. Zero and nothing mean different things here:
// 0 is a line that is not coming back, while nullopt is a line that cannot be counted and blocks
// the whole return.
std::optional<Kopecks> ReturnDrawer::countSaleLine(int index)
{
    ReturnLineRow *row = m_saleRows.at(index);
    const ReturnableItem &item = m_sale->items.at(index);
    const std::optional<double> qty = parseQty(row->qty());
    if (!qty) {
        row->setError(texts::returnScreen::qtyUnreadable());
        return std::nullopt;
    }
    // Lines start at 0, so this is the usual case for goods the customer keeps. It also clears an
    // error left from an earlier entry.
    if (*qty == 0) {
        row->setError(QString());
        return 0;
    }
    // refundOf reports a quantity it will not accept by throwing AppError. The message becomes the
    // line's own error, so one refused line does not stop the others from being counted.
    try {
        const Kopecks refund = item.refundOf(*qty);
        row->setError(QString());
        return refund;
    } catch (const AppError &error) {
        row->setError(error.message());
        return std::nullopt;
    }
}

std::optional<Kopecks> ReturnDrawer::countFreeLine(int index)
{
    ReturnLineRow *row = m_freeRows.at(index);
    const std::optional<double> qty = parseQty(row->qty());
    const std::optional<Kopecks> price = parseMoney(row->price());
    QString error;
    // Checks run in order and the first failure is the one shown, so a bad quantity hides a bad
    // price until it is corrected. Zero passes for both: a line at 0 is merely left out of the
    // request, and a price of 0 gives goods back for no money.
    if (!qty || !std::isfinite(*qty))
        error = texts::returnScreen::qtyUnreadable();
    else if (*qty < 0)
        error = texts::returns::qtyNotPositive();
    else if (!price)
        error = texts::returnScreen::priceUnreadable();
    else if (*price < 0)
        error = texts::returns::negativePrice();
    // Set on success too, where the empty text clears the previous error.
    row->setError(error);
    if (!error.isEmpty())
        return std::nullopt;
    return grossKopecks(*qty, *price);
}

// Recomputes everything from the rows' current text and keeps no running sum. Lines of 15000 and
// 5000 kopecks give a refund of 20000. If the second cannot be counted, the sum stops at 15000 but
// is not shown: m_refund becomes empty, the total reads as unknown and confirming is disabled.
void ReturnDrawer::recount()
{
    Kopecks total = 0;
    bool counted = true;
    bool anything = false;
    const QList<ReturnLineRow *> rows = m_stage == Stage::Pick ? QList<ReturnLineRow *>() : lineRows();
    for (int i = 0; i < rows.size(); ++i) {
        const std::optional<Kopecks> line = m_stage == Stage::Sale ? countSaleLine(i) : countFreeLine(i);
        rows.at(i)->setRefund(line ? formatMoney(*line) : QString());
        counted = counted && line.has_value();
        total += line.value_or(0);
        // Judged by quantity and not by money, so goods returned at a price of 0 can still be
        // confirmed.
        anything = anything || parseQty(rows.at(i)->qty()).value_or(0) > 0;
    }
    m_refund = counted ? std::optional<Kopecks>(total) : std::nullopt;
    m_total->setText(counted ? formatMoney(total) : texts::scanGuard::totalUnknown());
    m_total->setNegative(!counted);
    // A sale's refund is divided according to how that sale was paid. Without a receipt there is
    // no such payment, so the split starts from one derived from the total.
    const PaidSplit paid = m_stage == Stage::Sale && m_sale ? m_sale->paid : paidWithoutReceipt(total);
    const RefundSplit split = splitRefund(total, paid, methodOf(m_method->value()));
    m_split->setText(
        counted ? texts::returnScreen::split(formatMoney(split.cash), formatMoney(split.card)) : QString());
    // confirm relies on this state as well, so a condition added here also holds for the keyboard.
    m_confirm->setEnabled(counted && anything && !m_posting && m_stage != Stage::Pick);
}

// Expects rows that recount has accepted. The value_or(0) fallbacks only keep the parsing total;
// they are not a way to send unreadable input.
ReturnRequest ReturnDrawer::request() const
{
    ReturnRequest request;
    if (m_stage == Stage::Sale)
        request.sale_id = m_sale->id;
    const QList<ReturnLineRow *> rows = lineRows();
    for (int i = 0; i < rows.size(); ++i) {
        const ReturnLineRow *row = rows.at(i);
        const double qty = parseQty(row->qty()).value_or(0);
        // Skipped rows do not shift the index: with quantities 0, 2 and 0 the request gets one
        // line, and i is 1 when its ids are read from the sale's second item.
        if (qty <= 0)
            continue;
        ReturnLine line;
        line.qty = qty;
        line.damaged = row->damaged();
        if (m_stage == Stage::Sale) {
            line.sale_item_id = m_sale->items.at(i).sale_item_id;
            line.variant_id = m_sale->items.at(i).variant_id;
        } else {
            line.variant_id = m_freeVariants.at(i);
            line.price = parseMoney(row->price()).value_or(0);
        }
        request.lines.append(line);
    }
    // The other page's box may still hold text after a switch of mode, so only the text belonging
    // to the current kind is sent.
    request.reason = m_stage == Stage::Sale ? m_reason->text().trimmed() : QString();
    request.note = m_stage == Stage::Free ? m_note->text().trimmed() : QString();
    request.method = methodOf(m_method->value());
    return request;
}

void ReturnDrawer::confirm()
{
    // Brings the button's state up to date before it is tested. The key press reaches this method
    // without passing through the button, so the test has to be made here.
    recount();
    if (m_posting || !m_confirm->isEnabled())
        return;
    // A missing note does not disable the button; it is reported at the attempt, with focus moved
    // to the box to fill in.
    if (m_stage == Stage::Free && m_note->text().trimmed().isEmpty()) {
        m_noteField->setError(texts::returns::noteRequired());
        m_note->lineEdit()->setFocus();
        return;
    }
    post(request());
}

void ReturnDrawer::post(const ReturnRequest &request)
{
    if (!m_storage)
        return;
    // Set before recount, which then disables the button, so a second click or key press cannot
    // post the same return while this one is under way.
    m_posting = true;
    recount();
    // The job works on copies of the request and the user id and does not read the drawer, whose
    // fields may change meanwhile.
    const std::optional<qint64> userId = m_session.userId();
    m_storage->run(
        this, [request, userId](Database &db) { return postReturn(db, request, userId); },
        [this](const PostedReturn &posted) {
            m_posting = false;
            qCInfo(lcReturn) << "return" << posted.id << "posted:" << posted.refund << "kopecks";
            notify(this, texts::returnScreen::done(formatMoney(posted.refund)), NotifyLevel::Info);
            // this-> is needed because the lambda's parameter has the signal's name. It is emitted
            // before closeRequested, whose receiver may dispose of the drawer.
            Q_EMIT this->posted(posted.id);
            Q_EMIT closeRequested();
        },
        [this](const QString &message) {
            // Everything typed stays, so the cashier can correct it and confirm again.
            m_posting = false;
            // m_posting has to be false by now, or recount would leave the confirm button
            // disabled.
            recount();
            qCWarning(lcReturn).noquote() << "return not posted:" << message;
            notify(this, texts::returnScreen::notPosted(message), NotifyLevel::Error);
        });
}

// Rows with nothing left to return are disabled and passed over. When that is all of them, or
// there are none, focus goes to the reason box.
void ReturnDrawer::focusFirstLine()
{
    for (ReturnLineRow *row : std::as_const(m_saleRows)) {
        if (row->isEnabled()) {
            row->qtyStepper()->lineEdit()->setFocus();
            return;
        }
    }
    m_reason->lineEdit()->setFocus();
}
