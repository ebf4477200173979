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
#include "gui/kit/popups/dialog_layer.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/pos/cart_line_row.h"
#include "gui/pos/cart_lines_model.h"
#include "gui/pos/cart_summary.h"
#include "gui/pos/line_discount_button.h"
#include "gui/pos/shift_desk.h"
#include "gui/returns/return_action.h"
#include "gui/scanning/scan_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QResizeEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcPos, "qelbo.pos")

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
    head->addStretch();
    m_returns = new ReturnAction(m_context, this);
    head->addWidget(m_returns->button());
    m_printReceipt = new Button(Button::Variant::Secondary, texts::slip::print(), this);
    m_printReceipt->setObjectName(QStringLiteral("printReceipt"));
    // The scanner keeps typing into the scan field after a click on it.
    m_printReceipt->setFocusPolicy(Qt::NoFocus);
    m_printReceipt->setEnabled(false);
    connect(m_printReceipt, &QAbstractButton::clicked, this, &PosPage::printLastReceipt);
    connect(m_returns, &ReturnAction::posted, this, [this](qint64 returnId) {
        documentPosted({ ReceiptDocument::Kind::Return, returnId });
    });
    head->addWidget(m_printReceipt);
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
    buildScanField(left);
    buildLines(left);
    buildSummary(columns);
    buildLineEditor();

    // Ctrl+Enter completes wherever the focus is in the window, except inside a dialog or popover.
    qApp->installEventFilter(this);
    refresh();
}

void PosPage::buildScanField(QVBoxLayout *column)
{
    const auto mode = m_context.owner() ? ScanInput::Mode::PickOrCode : ScanInput::Mode::Pick;
    m_scan = new ScanInput(m_context.storage, mode, this);
    m_scan->setAutoFocus(true);
    m_scan->setGlobal(true);
    pageFocus::markMainInput(m_scan->lineEdit());
    column->addWidget(m_scan);
    connect(m_scan, &ScanInput::variantPicked, this, &PosPage::add);
    if (m_context.owner())
        connect(m_scan, &ScanInput::codeEntered, this, &PosPage::openQuickAdd);
}

void PosPage::buildLines(QVBoxLayout *column)
{
    // The lines scroll inside their card, so the summary beside it always stays in view.
    auto *cartCard = new Card(false, this);
    cartCard->setObjectName(QStringLiteral("cartCard"));
    m_empty = new EmptyState(QStringLiteral("shopping-cart"), texts::pos::emptyCart(), 40, cartCard);
    m_empty->setObjectName(QStringLiteral("emptyCart"));
    cartCard->contentLayout()->addWidget(m_empty, 0, Qt::AlignTop);
    buildLinesView(cartCard);
    cartCard->addWidget(m_linesView, 1);
    m_linesView->hide();
    column->addWidget(cartCard, 1);
}

void PosPage::buildLinesView(QWidget *card)
{
    // One model and one delegate paint the lines, their controls included: a new line costs no widget.
    // A one-column table rather than a list: a list sizes every row again when one is added, a table
    // keeps the heights it was given, so a scan costs the same in a long cart.
    m_linesView = new QTableView(card);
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
    // A press on a painted control must not scroll its line a moment later.
    m_linesView->setAutoScroll(false);
    // The controls take the focus, never the list: Tab walks them as before.
    m_linesView->setFocusPolicy(Qt::NoFocus);
    m_linesView->setTabKeyNavigation(false);
    m_linesView->setAutoFillBackground(false);
    m_linesView->viewport()->setAutoFillBackground(false);
    // The view paints its own surface (eventFilter): a scan then repaints only the lines, not the
    // card and the page beneath them.
    m_linesView->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_linesView->viewport()->setProperty("ringHost", true);
    m_linesModel = new CartLinesModel(m_linesView);
    m_linesDelegate = new CartLineDelegate(m_linesView);
    m_linesView->setModel(m_linesModel);
    m_linesView->setItemDelegate(m_linesDelegate);
    connect(m_linesModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) { fitRows(from.row(), to.row()); });
    connect(m_linesModel, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int from, int to) { fitRows(from, to); });
    connect(m_linesDelegate, &CartLineDelegate::stepRequested, this, &PosPage::stepLineQty);
    connect(m_linesDelegate, &CartLineDelegate::removeRequested, this, &PosPage::removeLine);
    connect(m_linesDelegate, &CartLineDelegate::editRequested, this, &PosPage::editPart);
}

void PosPage::buildLineEditor()
{
    // Made and styled once, hidden until the first line; it moves from line to line from then on.
    m_editor = new CartLineRow(m_linesView->viewport());
    m_editor->hide();
    m_editor->ensurePolished();
    m_linesDelegate->setEditorRow(m_editor);
    connect(m_editor, &CartLineRow::qtyChanged, this,
        [this](const QString &qty) { setLineQty(editedLine(), qty); });
    connect(m_editor, &CartLineRow::discountChanged, this,
        [this](const QString &disc, DiscountMode mode) { setLineDiscount(editedLine(), disc, mode); });
    connect(m_editor, &CartLineRow::removeRequested, this, [this] { removeLine(editedLine()); });
    updateTabOrder();
}

void PosPage::buildSummary(QHBoxLayout *columns)
{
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
    m_cart = addToCart(m_cart, row);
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

int PosPage::editedLine() const
{
    return m_editedIndex.isValid() ? m_editedIndex.row() : -1;
}

void PosPage::editLine(int line)
{
    if (line < 0 || line >= m_linesModel->rowCount() || line == editedLine())
        return;
    if (m_editedIndex.isValid())
        m_linesView->closePersistentEditor(m_editedIndex);
    m_editedIndex = m_linesModel->index(line);
    m_editor->setLine(m_cart.at(line));
    m_linesView->openPersistentEditor(m_editedIndex);
    // Opening an editor links it into the focus chain after the view; the chain is set again.
    updateTabOrder();
}

void PosPage::editPart(int line, CartLineDelegate::Part part, const QPoint &pos)
{
    editLine(line);
    if (part == CartLineDelegate::Part::Discount) {
        m_editor->discountButton()->setOpen(true);
        return;
    }
    QLineEdit *box = m_editor->stepper()->lineEdit();
    box->setFocus(Qt::MouseFocusReason);
    box->setCursorPosition(box->cursorPositionAt(box->mapFrom(m_linesView->viewport(), pos)));
}

void PosPage::stepLineQty(int line, double delta)
{
    if (line < 0 || line >= m_cart.size())
        return;
    setLineQty(line, Stepper::step(m_cart.at(line).qty, delta, 0));
}

void PosPage::setLineQty(int line, const QString &qty)
{
    if (line < 0 || line >= m_cart.size())
        return;
    m_cart[line].qty = qty;
    refresh();
}

void PosPage::setLineDiscount(int line, const QString &disc, DiscountMode mode)
{
    if (line < 0 || line >= m_cart.size())
        return;
    m_cart[line].disc = disc;
    m_cart[line].mode = mode;
    refresh();
}

void PosPage::removeLine(int line)
{
    if (line < 0 || line >= m_cart.size())
        return;
    const bool edited = line == editedLine();
    m_cart.removeAt(line);
    // The view puts the controls away when their line goes; they move to the line that took its place.
    m_linesModel->removeLine(line);
    if (edited)
        editLine(std::min(line, int(m_cart.size()) - 1));
    refresh();
    // The button that had the focus is gone; the next thing the cashier does is usually a scan.
    m_scan->focus();
}

void PosPage::refresh()
{
    // The controls first: a discount's pill changes the room of the label the row is sized by.
    if (editedLine() >= 0 && editedLine() < m_cart.size())
        m_editor->setLine(m_cart.at(editedLine()));
    m_linesModel->setLines(m_cart);
    if (m_cart.isEmpty())
        m_editedIndex = QPersistentModelIndex();
    else if (editedLine() < 0)
        editLine(0);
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
    // Tab should walk from the scan field through the lines, top to bottom, to the summary, as the
    // eye does. The one row of controls stands for every line in the chain; walkLines moves it on.
    QList<QWidget *> chain;
    auto takeChildren = [&chain](const QWidget *parent) {
        for (QWidget *w : parent->findChildren<QWidget *>()) {
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                chain.append(w);
        }
    };
    auto take = [&chain](QWidget *w) {
        if (w && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    };
    takeChildren(m_scan);
    m_beforeLines = chain.isEmpty() ? nullptr : chain.last();
    take(m_editor->firstControl());
    const QList<QAbstractButton *> steps = m_editor->stepper()->findChildren<QAbstractButton *>();
    take(steps.value(0));
    take(m_editor->stepper()->lineEdit());
    take(steps.value(1));
    take(m_editor->lastControl());
    const qsizetype summaryAt = chain.size();
    takeChildren(m_summary);
    m_afterLines = chain.value(summaryAt);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

bool PosPage::walkLines(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget() || m_cart.isEmpty())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool back = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!back && key->key() != Qt::Key_Tab)
        return false;
    const int line = editedLine();
    const int last = int(m_cart.size()) - 1;
    // Within the lines: past a line's last control to the next line's first, and back.
    if (!back && watched == m_editor->lastControl() && line < last) {
        editLine(line + 1);
        m_editor->firstControl()->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (back && watched == m_editor->firstControl() && line > 0) {
        editLine(line - 1);
        m_editor->lastControl()->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    // Into the lines: from above at the first line, from below at the last; the chain moves on.
    if (!back && watched == m_beforeLines)
        editLine(0);
    else if (back && watched == m_afterLines)
        editLine(last);
    return false;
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
    if (m_postId.isEmpty())
        m_postId = newPostId();
    m_context.storage->run(
        this,
        [sale, userId, postId = m_postId](Database &db) {
            return postSale(db, sale.lines, sale.receiptDiscount, userId, sale.payments, postId);
        },
        [this, lines, total = sale.total](const PostedSale &posted) {
            qCInfo(lcPos) << "sale" << posted.id << "posted:" << lines.size() << "lines," << total
                          << "kopecks";
            notify(this,
                texts::pos::saleDone(formatMoney(total), formatReceiptNo(posted.till, posted.receipt_no)),
                NotifyLevel::Info);
            // The sale is in the ledger: the cart goes now, before anything else can fail, so that
            // nothing can post it a second time.
            reset();
            documentPosted({ ReceiptDocument::Kind::Sale, posted.id });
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
    // The view puts the line controls away with the last line.
    m_cart.clear();
    m_postId.clear();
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
    // A question, the quick-add dialog, a discount popover or an open list keeps its own keys.
    return pressedOnPage(this, watched);
}

bool PosPage::isPrintShortcut(QObject *watched, QEvent *event) const
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_P || !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    return pressedOnPage(this, watched);
}

void PosPage::documentPosted(ReceiptDocument document)
{
    m_lastDocument = document;
    m_printReceipt->setEnabled(true);
    m_printReceipt->setText(
        document.kind == ReceiptDocument::Kind::Sale ? texts::slip::print() : texts::slip::printReturn());
    receiptPrinting::afterPosting(this, m_context.storage, m_context.session, document);
}

void PosPage::printLastReceipt()
{
    if (!m_lastDocument)
        return;
    receiptPrinting::preview(this, m_context.storage, m_context.session, *m_lastDocument);
}

void PosPage::paintLinesSurface(const QRegion &dirty)
{
    QWidget *viewport = m_linesView->viewport();
    QPainter painter(viewport);
    painter.fillRect(dirty.boundingRect(), Theme::color(Token::Surface));
    // The card's rounded corners reach into the view: there the page and the card are drawn as they
    // would be without the view, so the corners blend as the card's own edge does.
    QWidget *card = m_linesView->parentWidget();
    const QPoint inCard = viewport->mapTo(card, QPoint(0, 0));
    const int side = Theme::radius + 2;
    const QRect all = viewport->rect();
    for (const QRect &corner :
        { QRect(all.topLeft(), QSize(side, side)), QRect(all.right() - side + 1, all.top(), side, side),
            QRect(all.left(), all.bottom() - side + 1, side, side),
            QRect(all.right() - side + 1, all.bottom() - side + 1, side, side) }) {
        if (!dirty.intersects(corner))
            continue;
        painter.save();
        painter.setClipRect(corner);
        painter.fillRect(corner, Theme::color(Token::Bg));
        painter.translate(-inCard);
        Card::paintBody(painter, card->size());
        painter.restore();
    }
}

bool PosPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linesView->viewport() && event->type() == QEvent::Paint)
        paintLinesSurface(static_cast<QPaintEvent *>(event)->region());
    // A label wraps to the view's width: a wider or narrower view sizes every row again.
    if (watched == m_linesView->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != m_linesView->viewport()->width())
        fitRows(0, m_linesModel->rowCount() - 1);
    if (walkLines(watched, event))
        return true;
    if (isCompleteShortcut(watched, event)) {
        event->accept();
        completeSale();
        return true;
    }
    if (isPrintShortcut(watched, event)) {
        event->accept();
        printLastReceipt();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
