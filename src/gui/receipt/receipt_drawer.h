#pragma once

#include "core/base/kopecks.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/drawer.h"

#include <QPointer>

#include <optional>

class Button;
class DataTable;
class EmptyState;
class LargeTotal;
class MoreSection;
class ReceiptLinesDelegate;
class ReceiptLinesModel;
class ScanInput;
class Storage;
class TextInput;
struct StockRow;
struct SupplierRow;

// Takes a supplier's delivery into stock: the owner scans the delivered items (a repeated scan adds
// one more), corrects quantities and purchase prices, may name the supplier and add a note, and posts
// the whole delivery as one goods receipt. An item the catalogue does not know yet is created on the
// spot through the quick-add dialog and lands in the delivery at once.
//
// Opening: create it over any widget of the window, connect closeRequested (delete it there) and
// posted (reload what shows stock), then call open(). Nothing of an unposted delivery outlives it.
class ReceiptDrawer : public Drawer {
    Q_OBJECT
public:
    // userId: the signed-in user's local id, stored with the receipt and its movements.
    ReceiptDrawer(Storage *storage, QWidget *owner, std::optional<qint64> userId);
    ~ReceiptDrawer() override;

    ReceiptLinesModel *lines() const { return m_lines; }
    ScanInput *scanInput() const { return m_scan; }
    DataTable *table() const { return m_table; }
    EmptyState *emptyState() const { return m_empty; }
    SelectInput *supplierSelect() const { return m_supplier; }
    TextInput *noteInput() const { return m_note; }
    Button *postButton() const { return m_post; }
    Button *postLabelsButton() const { return m_postLabels; }
    LargeTotal *totalLabel() const { return m_total; }
    // The code waiting in the quick-add dialog, empty when none.
    QString pendingCode() const { return m_pendingCode; }
    QWidget *quickAddDialog() const { return m_quickAdd; }

    // A picked variant: a new line, or one more of a line already there. The line is scrolled to.
    void addPickedRow(const StockRow &row);
    // What "Провести приход" does.
    void post();
    // Posts, then asks for the labels of what was received.
    void postWithLabels();

Q_SIGNALS:
    // The receipt was stored; stock and purchase prices changed.
    void posted(qint64 receiptId);
    // After posted, when the owner posted with labels.
    void labelsRequested(qint64 receiptId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildScanField();
    void buildLines();
    ReceiptLinesDelegate *buildLinesTable(QWidget *card);
    void buildDetails();
    void buildFooter();
    void createSupplier(const QString &name, const SelectInput::CreateDone &done);
    void loadSuppliers(std::optional<qint64> select = std::nullopt);
    void showSuppliers(const QList<SupplierRow> &suppliers, std::optional<qint64> select);
    void onUnknownCode(const QString &code);
    void openQuickAdd(const QString &code);
    void onQuickAdded(const StockRow &row);
    void onQuickAddClosed();
    void refreshState();
    void showTotal(Kopecks total);

    QPointer<Storage> m_storage;
    std::optional<qint64> m_userId;
    ScanInput *m_scan;
    ReceiptLinesModel *m_lines;
    QWidget *m_linesCard;
    EmptyState *m_empty;
    DataTable *m_table;
    MoreSection *m_details;
    SelectInput *m_supplier;
    TextInput *m_note;
    LargeTotal *m_total;
    Button *m_post;
    Button *m_postLabels = nullptr;
    bool m_labelsAfterPost = false;
    QString m_pendingCode;
    QPointer<QWidget> m_quickAdd;
    bool m_posting = false;
};
