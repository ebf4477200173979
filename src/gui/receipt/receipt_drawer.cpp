#include "gui/receipt/receipt_drawer.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "gui/catalogue/quick_add_dialog.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/large_total.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/receipt/receipt_lines_delegate.h"
#include "gui/receipt/receipt_lines_model.h"
#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

Q_LOGGING_CATEGORY(lcReceipt, "qelbo.receipt")

namespace {

constexpr int kNumberColumnWidth = 130;
constexpr int kRemoveColumnWidth = 56;
// Room for a few lines before the table starts scrolling inside its card.
constexpr int kMinTableHeight = DataTable::headerHeight + 4 * DataTable::rowHeight;

} // namespace

ReceiptDrawer::ReceiptDrawer(Storage *storage, QWidget *owner, std::optional<qint64> userId)
    : Drawer(owner, texts::receipt::title(), true)
    , m_storage(storage)
    , m_userId(userId)
{
    setObjectName(QStringLiteral("receiptDrawer"));
    buildScanField();
    buildLines();
    buildDetails();
    buildFooter();

    connect(m_lines, &ReceiptLinesModel::totalChanged, this, &ReceiptDrawer::showTotal);
    connect(m_lines, &QAbstractItemModel::rowsInserted, this, &ReceiptDrawer::refreshState);
    connect(m_lines, &QAbstractItemModel::rowsRemoved, this, &ReceiptDrawer::refreshState);
    connect(m_lines, &QAbstractItemModel::modelReset, this, &ReceiptDrawer::refreshState);
    refreshState();
    loadSuppliers();
}

void ReceiptDrawer::buildScanField()
{
    m_scan = new ScanInput(m_storage, ScanInput::Mode::PickOrCode, body());
    // No listener of its own: the window's listener takes a scan made in a quantity box or the note
    // back out of it and hands the code here, where it counts as if scanned into this field.
    m_scan->setGlobal(false);
    ScanListener::setCodeSink(this, [this](const QString &code) { m_scan->resolveCode(code); });
    markAutofocus(m_scan->lineEdit());
    connect(m_scan, &ScanInput::variantPicked, this, &ReceiptDrawer::addPickedRow);
    connect(m_scan, &ScanInput::codeEntered, this, &ReceiptDrawer::onUnknownCode);
    addBodyWidget(m_scan);
}

void ReceiptDrawer::buildLines()
{
    m_lines = new ReceiptLinesModel(this);
    auto *card = new Card(false, body());
    card->setObjectName(QStringLiteral("receiptLinesCard"));
    m_linesCard = card;
    m_empty = new EmptyState(QStringLiteral("package-plus"), texts::receipt::empty(), 40, card);
    m_empty->setObjectName(QStringLiteral("receiptEmpty"));
    m_empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    card->addWidget(m_empty);

    auto *delegate = buildLinesTable(card);
    card->addWidget(m_table, 1);
    // The table paints its own surface: a scan then repaints only the rows, not the card, the drawer
    // and the window's veil and shadows beneath them.
    m_table->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_table->viewport()->installEventFilter(this);
    addBodyWidget(card);

    // A click into a number cell edits it even when the cell is already the current one.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.flags() & Qt::ItemIsEditable)
            m_table->edit(index);
    });
    connect(delegate, &ReceiptLinesDelegate::removeRequested, this, [this](int line) {
        m_lines->removeLine(line);
        if (m_lines->isEmpty())
            m_scan->focus();
    });
    // Enter after typing a quantity or a price: the next item is scanned into the scan field.
    connect(delegate, &ReceiptLinesDelegate::entered, m_scan, &ScanInput::focus);
}

ReceiptLinesDelegate *ReceiptDrawer::buildLinesTable(QWidget *card)
{
    m_table = new DataTable(card);
    m_table->setObjectName(QStringLiteral("receiptLines"));
    m_table->setModel(m_lines);
    auto *delegate = new ReceiptLinesDelegate(m_table);
    m_table->setItemDelegateForColumn(ReceiptLinesModel::TitleColumn, delegate);
    m_table->setItemDelegateForColumn(ReceiptLinesModel::QtyColumn, delegate);
    m_table->setItemDelegateForColumn(ReceiptLinesModel::PriceColumn, delegate);
    m_table->setItemDelegateForColumn(ReceiptLinesModel::RemoveColumn, delegate);
    m_table->setNumberColumns({ ReceiptLinesModel::QtyColumn, ReceiptLinesModel::PriceColumn });
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setMinimumHeight(kMinTableHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(ReceiptLinesModel::TitleColumn, QHeaderView::Stretch);
    for (int column : { int(ReceiptLinesModel::QtyColumn), int(ReceiptLinesModel::PriceColumn) }) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, kNumberColumnWidth);
    }
    header->setSectionResizeMode(ReceiptLinesModel::RemoveColumn, QHeaderView::Fixed);
    header->resizeSection(ReceiptLinesModel::RemoveColumn, kRemoveColumnWidth);
    return delegate;
}

void ReceiptDrawer::buildDetails()
{
    m_details = new MoreSection(texts::receipt::details(), false, body());
    m_details->setObjectName(QStringLiteral("receiptDetails"));
    m_supplier = new SelectInput(m_details);
    m_supplier->setObjectName(QStringLiteral("receiptSupplier"));
    m_supplier->setOptions({ { QString(), texts::receipt::noSupplier() } });
    m_supplier->setCreateHandler(texts::receipt::newSupplier(),
        [this](const QString &name, const SelectInput::CreateDone &done) { createSupplier(name, done); });
    m_details->addWidget(new Field(texts::receipt::supplier(), m_supplier));
    m_note = new TextInput(m_details);
    m_note->setObjectName(QStringLiteral("receiptNote"));
    m_details->addWidget(new Field(texts::common::note(), m_note));
    addBodyWidget(m_details);
    // An empty delivery keeps its card compact; lines make the card take the height there is and
    // scroll inside it.
    bodyLayout()->addStretch(0);
}

void ReceiptDrawer::createSupplier(const QString &name, const SelectInput::CreateDone &done)
{
    if (!m_storage) {
        done(std::nullopt);
        return;
    }
    m_storage->run(
        this, [name](Database &db) { return ::createSupplier(db, name, QString(), QString()); },
        [this, done](qint64 id) {
            loadSuppliers(id);
            done(QString::number(id));
        },
        [this, done](const QString &message) {
            notify(this, texts::errors::supplierNotCreated(message), NotifyLevel::Error);
            done(std::nullopt);
        });
}

void ReceiptDrawer::buildFooter()
{
    m_total = new LargeTotal(formatMoney(0), true);
    m_total->setObjectName(QStringLiteral("receiptTotal"));
    m_total->setProperty(ToastHost::kKeepClear, true);
    addFooterWidget(m_total, 1);
    m_post = new Button(Button::Variant::Primary, texts::receipt::post());
    m_post->setObjectName(QStringLiteral("receiptPost"));
    connect(m_post, &QPushButton::clicked, this, &ReceiptDrawer::post);
    m_postLabels = new Button(Button::Variant::Secondary, texts::labels::postAndPrint());
    m_postLabels->setObjectName(QStringLiteral("receiptPostLabels"));
    connect(m_postLabels, &QPushButton::clicked, this, &ReceiptDrawer::postWithLabels);
    addFooterWidget(m_postLabels);
    addFooterWidget(m_post);
}

void ReceiptDrawer::postWithLabels()
{
    m_labelsAfterPost = true;
    post();
    // A refusal before the write leaves the next plain post without labels.
    if (!m_posting)
        m_labelsAfterPost = false;
}

ReceiptDrawer::~ReceiptDrawer()
{
    // The dialog lives in the window above this drawer; it has no business outliving the delivery.
    delete m_quickAdd.data();
}

bool ReceiptDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Paint) {
        QPainter painter(m_table->viewport());
        painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), Theme::color(Token::Surface));
    }
    return Drawer::eventFilter(watched, event);
}

void ReceiptDrawer::showTotal(qint64 total)
{
    // A line that cannot be counted would make any sum shown a wrong one.
    const bool counted = m_lines->totalCounted();
    m_total->setText(counted ? formatMoney(total) : texts::scanGuard::totalUnknown());
    m_total->setNegative(!counted || total < 0);
}

void ReceiptDrawer::refreshState()
{
    const bool empty = m_lines->isEmpty();
    m_empty->setVisible(empty);
    m_table->setVisible(!empty);
    m_linesCard->setSizePolicy(QSizePolicy::Preferred, empty ? QSizePolicy::Maximum : QSizePolicy::Expanding);
    bodyLayout()->setStretchFactor(m_linesCard, empty ? 0 : 1);
    m_post->setEnabled(!empty);
    m_postLabels->setEnabled(!empty);
}

void ReceiptDrawer::loadSuppliers(std::optional<qint64> select)
{
    if (!m_storage)
        return;
    m_storage->run(
        this, [](Database &db) { return listSuppliers(db); },
        [this, select](const QList<SupplierRow> &suppliers) { showSuppliers(suppliers, select); },
        [this](const QString &message) {
            notify(this, texts::errors::suppliersNotLoaded(message), NotifyLevel::Error);
        });
}

void ReceiptDrawer::showSuppliers(const QList<SupplierRow> &suppliers, std::optional<qint64> select)
{
    QList<SelectOption> options { { QString(), texts::receipt::noSupplier() } };
    for (const SupplierRow &supplier : suppliers)
        options.append({ QString::number(supplier.id), supplier.name });
    const QString current = select ? QString::number(*select) : m_supplier->value();
    m_supplier->setOptions(options);
    m_supplier->setValue(current);
}

void ReceiptDrawer::addPickedRow(const StockRow &row)
{
    const int line = m_lines->addRow(row);
    m_table->scrollTo(m_lines->index(line, ReceiptLinesModel::TitleColumn));
}

void ReceiptDrawer::onUnknownCode(const QString &code)
{
    // One dialog at a time; while it is open it has the keyboard anyway.
    if (!m_pendingCode.isEmpty())
        return;
    m_pendingCode = code;
    // The scan field empties itself and takes the focus back once this returns; the dialog opens
    // after that, so that the focus ends in its title box.
    QMetaObject::invokeMethod(
        this,
        [this, code] {
            if (m_pendingCode == code && !m_quickAdd)
                openQuickAdd(code);
        },
        Qt::QueuedConnection);
}

void ReceiptDrawer::openQuickAdd(const QString &code)
{
    auto *dialog = new QuickAddDialog(m_storage, code, texts::receipt::quickAddSubmit(), this);
    m_quickAdd = dialog;
    connect(dialog, &QuickAddDialog::done, this, &ReceiptDrawer::onQuickAdded);
    connect(dialog, &QuickAddDialog::closed, this, &ReceiptDrawer::onQuickAddClosed);
    dialog->open();
}

void ReceiptDrawer::onQuickAdded(const StockRow &row)
{
    m_pendingCode.clear();
    if (m_quickAdd)
        m_quickAdd->deleteLater();
    m_quickAdd.clear();
    addPickedRow(row);
    m_scan->focus();
}

void ReceiptDrawer::onQuickAddClosed()
{
    m_pendingCode.clear();
    if (m_quickAdd)
        m_quickAdd->deleteLater();
    m_quickAdd.clear();
    m_scan->focus();
}

void ReceiptDrawer::post()
{
    if (m_posting || !m_storage)
        return;
    // A box still open for editing has handed every keystroke to the lines already.
    if (m_lines->qtyTooLarge() || !m_lines->totalCounted()) {
        notify(this,
            m_lines->qtyTooLarge() ? texts::scanGuard::qtyTooLarge() : texts::scanGuard::totalUnknown(),
            NotifyLevel::Error);
        return;
    }
    const QList<ReceiptLine> lines = m_lines->postingLines();
    if (lines.isEmpty())
        return;
    const QString supplierValue = m_supplier->value();
    const std::optional<qint64> supplierId
        = supplierValue.isEmpty() ? std::nullopt : std::optional<qint64>(supplierValue.toLongLong());
    const QString note = m_note->text();
    const std::optional<qint64> userId = m_userId;
    m_posting = true;
    m_post->setEnabled(false);
    m_postLabels->setEnabled(false);
    m_storage->run(
        this,
        [lines, supplierId, note, userId](
            Database &db) { return postReceipt(db, lines, supplierId, note, userId); },
        [this](qint64 receiptId) {
            m_posting = false;
            qCInfo(lcReceipt) << "receipt" << receiptId << "posted";
            notify(this, texts::receipt::done(), NotifyLevel::Info);
            Q_EMIT posted(receiptId);
            if (std::exchange(m_labelsAfterPost, false))
                Q_EMIT labelsRequested(receiptId);
            Q_EMIT closeRequested();
        },
        [this](const QString &message) {
            // The delivery stays as it is, so the owner can try again.
            m_posting = false;
            m_labelsAfterPost = false;
            refreshState();
            qCWarning(lcReceipt).noquote() << "receipt not posted:" << message;
            notify(this, texts::errors::receiptNotPosted(message), NotifyLevel::Error);
            // The disabled button gave the focus away; the next scan belongs to the delivery.
            m_scan->focus();
        });
}
