#pragma once

#include "core/sales/cart.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "gui/pos/cart_line_delegate.h"
#include "gui/printing/receipt_printing.h"
#include "gui/shell/page_context.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

class CartLineRow;
class CartLinesModel;
class CartSummary;
class EmptyState;
class QHBoxLayout;
class QVBoxLayout;
class QTableView;
class QuickAddDialog;
class ReturnAction;
class ScanInput;
class ShiftDesk;

// The cash desk. The cashier scans or finds goods, sets quantities and discounts, and completes the
// sale with the button or Ctrl+Enter (either Ctrl or the command key). Completing asks once when
// stock would go negative, posts the sale, thanks with the total, warns about sold variants now below
// their minimum and makes the desk ready for the next customer. For an owner a barcode the catalogue
// does not know opens the quick-add dialog, and the new product lands in the cart.
//
// The cart lives only while the page does: leaving the page discards it without a question.
class PosPage : public QWidget {
    Q_OBJECT
public:
    explicit PosPage(const PageContext &context, QWidget *parent = nullptr);
    ~PosPage() override;

    const QList<CartLine> &cart() const { return m_cart; }
    const ReceiptDiscount &receiptDiscount() const { return m_receipt; }
    CartTotals totals() const { return cartTotals(m_cart, m_receipt); }
    bool isPosting() const { return m_posting; }
    QString pendingQuickAddCode() const { return m_pendingCode; }

    ScanInput *scanInput() const { return m_scan; }
    CartSummary *summary() const { return m_summary; }
    // The one row of real line controls and the line it lies over (-1 while the cart is empty).
    CartLineRow *lineEditor() const { return m_editor; }
    int editedLine() const;
    QTableView *linesView() const { return m_linesView; }
    CartLinesModel *linesModel() const { return m_linesModel; }
    bool showsEmptyCart() const;
    QuickAddDialog *quickAddDialog() const;
    // The "Возврат" button of the head and its key.
    ReturnAction *returnAction() const { return m_returns; }
    ShiftDesk *shiftDesk() const { return m_shiftDesk; }
    // "Печать чека": the receipt of the last sale or return posted on this page, previewed before it
    // prints; also Ctrl+P outside a dialog. Disabled until there is one.
    Button *printReceiptButton() const { return m_printReceipt; }
    std::optional<ReceiptDocument> lastDocument() const { return m_lastDocument; }
    void printLastReceipt();

    // The button and the shortcut; does nothing while a completion runs or nothing is to be sold.
    void completeSale();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildScanField(QVBoxLayout *column);
    void buildLines(QVBoxLayout *column);
    void buildLinesView(QWidget *card);
    void buildLineEditor();
    void buildSummary(QHBoxLayout *columns);
    void add(const StockRow &row);
    // Lays the row of real controls over line (nothing happens when it is there already).
    void editLine(int line);
    void editPart(int line, CartLineDelegate::Part part, const QPoint &pos);
    void stepLineQty(int line, double delta);
    void setLineQty(int line, const QString &qty);
    void setLineDiscount(int line, const QString &disc, DiscountMode mode);
    void removeLine(int line);
    void openQuickAdd(const QString &code);
    void showQuickAdd(const QString &code);
    void closeQuickAdd();
    void refresh();
    void fitRows(int from, int to);
    // A line's quantity is beyond the limit of a quantity field: nothing is counted or sold.
    bool qtyTooLarge() const;
    void updateTabOrder();
    void setPosting(bool posting);
    // A sale as it was asked about: what gets posted, whatever happens to the cart meanwhile.
    struct Sale {
        QList<SaleLine> lines;
        Kopecks receiptDiscount = 0;
        Kopecks total = 0;
        SalePayments payments;
    };
    struct SaleCheck {
        bool lineShort = false;
        std::optional<ShiftRow> shift;
    };
    void post(const Sale &sale);
    void warnLowStock(const QList<qint64> &soldVariants);
    void reset();
    bool isCompleteShortcut(QObject *watched, QEvent *event) const;
    bool isPrintShortcut(QObject *watched, QEvent *event) const;
    // A sale or return was stored: it is the one "Печать чека" prints, and it prints at once when
    // the owner has asked for a receipt after every sale.
    void documentPosted(ReceiptDocument document);
    // The view's own surface under the lines: it paints opaque, so nothing beneath it is painted again.
    void paintLinesSurface(const QRegion &dirty);
    // Tab and Shift+Tab walk every line's controls, though only one line has them.
    bool walkLines(QObject *watched, QEvent *event);

    PageContext m_context;
    QList<CartLine> m_cart;
    ReceiptDiscount m_receipt;
    bool m_posting = false;
    // The id of this cart's posting, made at its first attempt and kept until the cart goes: a retry
    // after an answer that never came is the same posting, never a second sale.
    QString m_postId;
    QString m_pendingCode;
    // Variants picked while a completion runs, added once it has ended.
    QList<StockRow> m_heldPicks;

    ScanInput *m_scan;
    QTableView *m_linesView;
    CartLinesModel *m_linesModel;
    CartLineDelegate *m_linesDelegate;
    EmptyState *m_empty;
    CartLineRow *m_editor = nullptr;
    QPersistentModelIndex m_editedIndex;
    // The controls Tab leaves for the lines from above and from below.
    QPointer<QWidget> m_beforeLines;
    QPointer<QWidget> m_afterLines;
    CartSummary *m_summary;
    ReturnAction *m_returns;
    ShiftDesk *m_shiftDesk;
    QPointer<QuickAddDialog> m_quickAdd;
    Button *m_printReceipt;
    std::optional<ReceiptDocument> m_lastDocument;
};
