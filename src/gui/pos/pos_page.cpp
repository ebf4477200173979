#include "gui/pos/pos_page.h"

#include "core/base/formatting.h"
#include "core/base/quantity_limit.h"
#include "core/base/texts.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "gui/catalogue/quick_add_dialog.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/pos/cart_line_delegate.h"
#include "gui/pos/cart_line_row.h"
#include "gui/pos/cart_lines_model.h"
#include "gui/pos/cart_summary.h"
#include "gui/pos/line_discount_button.h"
#include "gui/pos/shift_desk.h"
#include "gui/scanning/scan_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcPos, "qelbo.pos")

namespace {

bool insideDialog(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property("dialog").toBool())
            return true;
    }
    return false;
}

} // namespace

PosPage::PosPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("posPage"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *head = new PageHead(texts::nav::pos(), this);
    m_shiftDesk = new ShiftDesk(m_context, this);
    m_shiftDesk->addActions(head);
    layout->addWidget(head);

    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(20);
    layout->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(Theme::gap);
    columns->addLayout(left, 1);

    const auto mode = m_context.owner() ? ScanInput::Mode::PickOrCode : ScanInput::Mode::Pick;
    m_scan = new ScanInput(m_context.storage, mode, this);
    m_scan->setAutoFocus(true);
    m_scan->setGlobal(true);
    pageFocus::markMainInput(m_scan->lineEdit());
    left->addWidget(m_scan);
    connect(m_scan, &ScanInput::variantPicked, this, &PosPage::add);
    if (m_context.owner())
        connect(m_scan, &ScanInput::codeEntered, this, &PosPage::openQuickAdd);

    // The lines scroll inside their card, so the summary beside it always stays in view.
    auto *cartCard = new Card(false, this);
    cartCard->setObjectName(QStringLiteral("cartCard"));
    m_empty = new EmptyState(QStringLiteral("shopping-cart"), texts::pos::emptyCart(), 40, cartCard);
    m_empty->setObjectName(QStringLiteral("emptyCart"));
    cartCard->contentLayout()->addWidget(m_empty, 0, Qt::AlignTop);
    // One model and one delegate paint the lines; each line's controls lie over its row.
    // A one-column table rather than a list: a list sizes every row again when one is added, a table
    // keeps the heights it was given, so a scan costs the same in a long cart.
    m_linesView = new QTableView(cartCard);
    m_linesView->setObjectName(QStringLiteral("cartLines"));
    m_linesView->setFrameShape(QFrame::NoFrame);
    m_linesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_linesView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_linesView->setShowGrid(false);
    m_linesView->setWordWrap(false);
    m_linesView->setCornerButtonEnabled(false);
    m_linesView->horizontalHeader()->hide();
    m_linesView->horizontalHeader()->setStretchLastSection(true);
    m_linesView->verticalHeader()->hide();
    m_linesView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_linesView->setSelectionMode(QAbstractItemView::NoSelection);
    m_linesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The controls take the focus, never the list: Tab walks them as before.
    m_linesView->setFocusPolicy(Qt::NoFocus);
    m_linesView->setTabKeyNavigation(false);
    m_linesView->setAutoFillBackground(false);
    m_linesView->viewport()->setAutoFillBackground(false);
    m_linesView->viewport()->setProperty("ringHost", true);
    m_linesModel = new CartLinesModel(m_linesView);
    m_linesDelegate = new CartLineDelegate(m_linesView);
    m_linesView->setModel(m_linesModel);
    m_linesView->setItemDelegate(m_linesDelegate);
    connect(m_linesModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) { fitRows(from.row(), to.row()); });
    m_spareTimer.setSingleShot(true);
    // Long after the new line has been painted, long before a person scans the next code.
    m_spareTimer.setInterval(50);
    connect(&m_spareTimer, &QTimer::timeout, this, &PosPage::prepareSpareRow);
    m_spareTimer.start();
    cartCard->addWidget(m_linesView, 1);
    m_linesView->hide();
    left->addWidget(cartCard, 1);

    m_summary = new CartSummary(this);
    columns->addWidget(m_summary, 0, Qt::AlignTop);
    connect(m_summary, &CartSummary::completeRequested, this, &PosPage::completeSale);
    // Only a sale of this page waits on this page's button; the window says it for everything else.
    connect(m_context.storage, &Storage::lockWaitChanged, this,
        [this](bool waiting) { m_summary->setWaiting(waiting && m_posting); });
    connect(m_summary, &CartSummary::receiptDiscountOpened, this, [this] {
        m_receipt.show = true;
        refresh();
    });
    connect(m_summary, &CartSummary::receiptDiscountChanged, this,
        [this](const QString &value, DiscountMode discountMode) {
            m_receipt.value = value;
            m_receipt.mode = discountMode;
            m_receipt.show = true;
            refresh();
        });

    // Ctrl+Enter completes wherever the focus is in the window, except inside a dialog or popover.
    qApp->installEventFilter(this);
    refresh();
}

PosPage::~PosPage()
{
    qApp->removeEventFilter(this);
    // The dialog hangs off the window, which outlives the page.
    if (m_quickAdd)
        m_quickAdd->deleteLater();
}

bool PosPage::showsEmptyCart() const
{
    return m_empty->isVisibleTo(this);
}

QuickAddDialog *PosPage::quickAddDialog() const
{
    return m_quickAdd;
}

void PosPage::add(const StockRow &row)
{
    if (m_posting) {
        // The next customer's first scan can arrive while this sale is being posted; the reset that
        // follows would drop it, so it waits for the completion to end.
        m_heldPicks.append(row);
        return;
    }
    const qsizetype before = m_cart.size();
    m_cart = addToCart(m_cart, row);
    if (m_cart.size() > before) {
        CartLineRow *lineRow
            = m_spareRow ? std::exchange(m_spareRow, nullptr) : new CartLineRow(m_linesView->viewport());
        // The next line's row is made while the desk waits for the next scan.
        m_spareTimer.start();
        m_rows.append(lineRow);
        connect(lineRow, &CartLineRow::qtyChanged, this,
            [this, lineRow](const QString &qty) { setLineQty(lineRow, qty); });
        connect(lineRow, &CartLineRow::discountChanged, this,
            [this, lineRow](
                const QString &disc, DiscountMode mode) { setLineDiscount(lineRow, disc, mode); });
        connect(lineRow, &CartLineRow::removeRequested, this, [this, lineRow] { removeLine(lineRow); });
    }
    refresh();
    qCInfo(lcPos) << "cart: variant" << row.variant_id << "added," << m_cart.size() << "lines";
    const qsizetype index = std::distance(m_cart.cbegin(),
        std::find_if(m_cart.cbegin(), m_cart.cend(),
            [&row](const CartLine &line) { return line.row.variant_id == row.variant_id; }));
    // The view takes its new height and scroll range first, so the newest line of a long cart comes
    // into view too.
    if (index < m_cart.size()) {
        m_linesView->doItemsLayout();
        m_linesView->scrollTo(m_linesModel->index(int(index)));
    }
}

void PosPage::prepareSpareRow()
{
    if (m_spareRow)
        return;
    m_spareRow = new CartLineRow(m_linesView->viewport());
    m_spareRow->hide();
    // Style sheets are applied now, not when a scan shows the row.
    m_spareRow->ensurePolished();
}

void PosPage::setLineQty(CartLineRow *row, const QString &qty)
{
    const qsizetype i = m_rows.indexOf(row);
    if (i < 0)
        return;
    m_cart[i].qty = qty;
    refresh();
}

void PosPage::setLineDiscount(CartLineRow *row, const QString &disc, DiscountMode mode)
{
    const qsizetype i = m_rows.indexOf(row);
    if (i < 0)
        return;
    m_cart[i].disc = disc;
    m_cart[i].mode = mode;
    refresh();
}

void PosPage::removeLine(CartLineRow *row)
{
    const qsizetype i = m_rows.indexOf(row);
    if (i < 0)
        return;
    m_cart.removeAt(i);
    m_rows.removeAt(i);
    // The view lets the row's controls go with the row.
    m_linesModel->removeLine(int(i));
    refresh();
    // The button that had the focus is gone; the next thing the cashier does is usually a scan.
    m_scan->focus();
}

void PosPage::refresh()
{
    // The controls first: a discount's button width changes the room of the label the row is sized by.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setLine(m_cart.at(i));
    m_linesModel->setLines(m_cart);
    placeRows();
    updateTabOrder();
    m_empty->setVisible(m_cart.isEmpty());
    m_linesView->setVisible(!m_cart.isEmpty());
    m_summary->setCart(m_cart.size(), totals(), m_receipt, m_posting);
    if (qtyTooLarge())
        m_summary->markUncounted();
}

bool PosPage::qtyTooLarge() const
{
    return std::any_of(m_cart.cbegin(), m_cart.cend(),
        [](const CartLine &line) { return quantityLimit::exceeded(line.qty); });
}

void PosPage::placeRows()
{
    // Lines are only ever appended: only the last row can still be without its controls. They go over
    // it as soon as it exists, and size it.
    if (m_rows.isEmpty())
        return;
    const int last = int(m_rows.size()) - 1;
    const QModelIndex index = m_linesModel->index(last);
    if (m_linesView->indexWidget(index) == m_rows.last())
        return;
    m_linesView->setIndexWidget(index, m_rows.last());
    fitRows(last, last);
}

void PosPage::fitRows(int from, int to)
{
    QStyleOptionViewItem option;
    for (int i = from; i <= to && i < m_linesModel->rowCount(); ++i) {
        const int height = m_linesDelegate->sizeHint(option, m_linesModel->index(i)).height();
        if (height > 0 && m_linesView->rowHeight(i) != height)
            m_linesView->setRowHeight(i, height);
    }
}

void PosPage::updateTabOrder()
{
    // Rows come and go after the summary was built, and a new widget joins the end of the window's
    // focus chain; Tab should walk from the scan field through the lines, top to bottom, to the
    // summary, as the eye does. The rows above the last are linked already (a removed row's widgets
    // leave the chain with it), so only the last row is linked in after the one above it: a scan costs
    // the same in a long cart.
    QList<QWidget *> chain;
    auto takeChildren = [&chain](const QWidget *parent) {
        for (QWidget *w : parent->findChildren<QWidget *>()) {
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                chain.append(w);
        }
    };
    auto takeRow = [&chain](const CartLineRow *row) {
        auto take = [&chain](QWidget *w) {
            if (w && (w->focusPolicy() & Qt::TabFocus))
                chain.append(w);
        };
        take(row->discountButton()->trigger());
        const QList<QAbstractButton *> steps = row->stepper()->findChildren<QAbstractButton *>();
        take(steps.value(0));
        take(row->stepper()->lineEdit());
        take(steps.value(1));
        take(row->removeButton());
    };
    if (m_rows.size() >= 2)
        takeRow(m_rows.at(m_rows.size() - 2));
    else
        takeChildren(m_scan);
    if (!m_rows.isEmpty())
        takeRow(m_rows.last());
    takeChildren(m_summary);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void PosPage::setPosting(bool posting)
{
    m_posting = posting;
    if (!posting)
        m_summary->setWaiting(false);
    refresh();
    if (posting)
        return;
    const QList<StockRow> held = std::exchange(m_heldPicks, {});
    for (const StockRow &row : held)
        add(row);
}

void PosPage::openQuickAdd(const QString &code)
{
    if (!m_pendingCode.isEmpty())
        return;
    m_pendingCode = code;
    // The scan field takes the focus back once it has handed the code over; the dialog opens after
    // that, so that its title box ends up with the focus.
    QTimer::singleShot(0, this, [this, code] {
        if (m_pendingCode == code && !m_quickAdd)
            showQuickAdd(code);
    });
}

void PosPage::showQuickAdd(const QString &code)
{
    m_quickAdd = new QuickAddDialog(m_context.storage, code, texts::pos::quickAddSubmit(), this);
    connect(m_quickAdd, &QuickAddDialog::done, this, [this](const StockRow &row) {
        add(row);
        closeQuickAdd();
        notify(this, texts::pos::quickAdded(), NotifyLevel::Info);
    });
    connect(m_quickAdd, &QuickAddDialog::closed, this, &PosPage::closeQuickAdd);
    m_quickAdd->open();
}

void PosPage::closeQuickAdd()
{
    m_pendingCode.clear();
    if (m_quickAdd) {
        m_quickAdd->hide();
        m_quickAdd->deleteLater();
    }
    m_quickAdd = nullptr;
    m_scan->focus();
}

void PosPage::completeSale()
{
    const QList<SaleLine> lines = linesToSell(m_cart);
    if (lines.isEmpty() || m_posting)
        return;
    if (qtyTooLarge()) {
        notify(this, texts::scanGuard::qtyTooLarge(), NotifyLevel::Error);
        return;
    }
    const PaymentChoice paid = m_summary->payments();
    if (!paid.payments) {
        notify(this, paid.error, NotifyLevel::Error);
        return;
    }
    setPosting(true);
    // What is asked about is what gets posted, whatever happens to the cart meanwhile.
    const CartTotals t = totals();
    const Sale sale { lines, t.receiptDiscount, t.total, *paid.payments };

    // The shift is read with the stock: a sale at a desk with its shift open costs no extra trip.
    m_context.storage->run(
        this,
        [lines](Database &db) {
            return SaleCheck { anyLineShort(db, lines), openShiftOfTill(db) };
        },
        [this, sale](const SaleCheck &check) {
            if (!check.shift || check.shift->openedDay() < today()) {
                setPosting(false);
                m_shiftDesk->beforeSale(
                    check.shift, [this] { completeSale(); }, [this] { m_scan->focus(); });
                return;
            }
            if (!check.lineShort) {
                post(sale);
                return;
            }
            confirm(this, texts::pos::negativeWarn(), [this, sale](bool go) {
                if (go)
                    post(sale);
                else
                    setPosting(false);
            });
        },
        [this](const QString &message) {
            notify(this, texts::errors::stockNotChecked(message), NotifyLevel::Error);
            setPosting(false);
        });
}

void PosPage::post(const Sale &sale)
{
    const std::optional<qint64> userId = m_context.session.userId();
    const QList<SaleLine> &lines = sale.lines;
    m_context.storage->run(
        this,
        [sale, userId](Database &db) {
            return qint64(postSale(db, sale.lines, sale.receiptDiscount, userId, sale.payments));
        },
        [this, lines, total = sale.total](qint64 saleId) {
            qCInfo(lcPos) << "sale" << saleId << "posted:" << lines.size() << "lines," << total << "kopecks";
            notify(this, texts::pos::done() + QStringLiteral(": ") + formatMoney(total), NotifyLevel::Info);
            // The sale is in the ledger: the cart goes now, before anything else can fail, so that
            // nothing can post it a second time.
            reset();
            QList<qint64> sold;
            for (const SaleLine &line : lines)
                sold.append(line.variant_id);
            warnLowStock(sold);
        },
        [this](const QString &message) {
            notify(this, texts::errors::saleNotPosted(message), NotifyLevel::Error);
            setPosting(false);
        });
}

void PosPage::warnLowStock(const QList<qint64> &soldVariants)
{
    m_context.storage->run(
        this, [soldVariants](Database &db) { return listLowStockOf(db, soldVariants); },
        [this](const QList<StockRow> &low) {
            for (const StockRow &row : low) {
                notify(this,
                    texts::stock::low() + QStringLiteral(": ") + productLabel(row) + QStringLiteral(" (")
                        + formatQty(row.qty) + u')',
                    NotifyLevel::Warn);
            }
            setPosting(false);
        },
        [this](const QString &message) {
            notify(this, texts::errors::lowStockNotRead(message), NotifyLevel::Error);
            setPosting(false);
        });
}

void PosPage::reset()
{
    // The view lets the rows' controls go with the rows.
    m_rows.clear();
    m_cart.clear();
    m_receipt = ReceiptDiscount {};
    m_summary->clearReceived();
    refresh();
    m_scan->focus();
}

bool PosPage::isCompleteShortcut(QObject *watched, QEvent *event) const
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    // An ignored press travels up through the parents, out of a popover to the window itself, so the
    // focused widget tells where it was pressed, not the widget it has reached.
    const QWidget *target = QApplication::focusWidget();
    if (!target)
        target = static_cast<QWidget *>(watched);
    if (!isVisible() || target->window() != window())
        return false;
    // A question, the quick-add dialog, a discount popover or an open list keeps its own keys.
    return !QApplication::activePopupWidget() && !insideDialog(target);
}

bool PosPage::eventFilter(QObject *watched, QEvent *event)
{
    // A label wraps to the view's width: a wider or narrower view sizes every row again.
    if (watched == m_linesView->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != m_linesView->viewport()->width())
        fitRows(0, m_linesModel->rowCount() - 1);
    if (isCompleteShortcut(watched, event)) {
        event->accept();
        completeSale();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
