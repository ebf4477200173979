#pragma once

#include "core/sales/cart.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "gui/shell/page_context.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class CartLineDelegate;
class CartLineRow;
class CartLinesModel;
class CartSummary;
class EmptyState;
class QTableView;
class QuickAddDialog;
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
    QList<CartLineRow *> rows() const { return m_rows; }
    QTableView *linesView() const { return m_linesView; }
    CartLinesModel *linesModel() const { return m_linesModel; }
    bool showsEmptyCart() const;
    QuickAddDialog *quickAddDialog() const;
    ShiftDesk *shiftDesk() const { return m_shiftDesk; }

    // The button and the shortcut; does nothing while a completion runs or nothing is to be sold.
    void completeSale();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void add(const StockRow &row);
    void prepareSpareRow();
    void setLineQty(CartLineRow *row, const QString &qty);
    void setLineDiscount(CartLineRow *row, const QString &disc, DiscountMode mode);
    void removeLine(CartLineRow *row);
    void openQuickAdd(const QString &code);
    void showQuickAdd(const QString &code);
    void closeQuickAdd();
    void refresh();
    void placeRows();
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

    PageContext m_context;
    QList<CartLine> m_cart;
    ReceiptDiscount m_receipt;
    bool m_posting = false;
    QString m_pendingCode;
    // Variants picked while a completion runs, added once it has ended.
    QList<StockRow> m_heldPicks;

    ScanInput *m_scan;
    QTableView *m_linesView;
    CartLinesModel *m_linesModel;
    CartLineDelegate *m_linesDelegate;
    EmptyState *m_empty;
    QList<CartLineRow *> m_rows;
    // Hidden controls made ahead of the next new line: building and styling a row's widgets is most
    // of what adding a line costs, and a scan should only have to fill one in.
    CartLineRow *m_spareRow = nullptr;
    QTimer m_spareTimer;
    CartSummary *m_summary;
    ShiftDesk *m_shiftDesk;
    QPointer<QuickAddDialog> m_quickAdd;
};
