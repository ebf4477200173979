#pragma once

#include "core/accounts/session.h"
#include "core/storage/returns_repository.h"
#include "gui/kit/popups/drawer.h"

#include <QPointer>

#include <optional>

class Button;
class Card;
class DataTable;
class EmptyState;
class Field;
class LargeTotal;
class QLabel;
class QStandardItemModel;
class QVBoxLayout;
class ReturnLineRow;
class ScanInput;
class SegmentedControl;
class SelectInput;
class Storage;
class TextInput;
struct StockRow;

// Takes goods back from a customer. With a receipt: the cashier finds the sale by its number (typed
// or scanned) or picks it from today's sales, sets how much of each line comes back (never more than
// sold less already returned), may give a reason and mark lines damaged, sees the refund and how it
// goes back, and confirms; the whole return is one document. Without a receipt (the owner only): the
// goods are scanned in at today's sale price, which may be changed, and a note is required.
//
// A scanner's burst into any box of the drawer is never text there and its Enter never confirms: it
// finds a sale while one is being looked for, adds the goods without a receipt, and is refused with a
// word while a sale's lines are shown. Ctrl+Enter confirms; Enter alone never does.
//
// Opening: create it over any widget of the window, connect closeRequested (delete it there) and
// posted (reload what shows stock), then call open().
class ReturnDrawer : public Drawer {
    Q_OBJECT
public:
    enum class Stage { Pick, Sale, Free };

    // saleId: the sale to return from (the history's row); without it the drawer asks for one.
    ReturnDrawer(Storage *storage, QWidget *owner, const Session &session, std::optional<qint64> saleId = {});

    Stage stage() const { return m_stage; }
    // The choice between a return by receipt and one without; a cashier does not get it.
    SegmentedControl *modeControl() const { return m_mode; }
    TextInput *numberInput() const { return m_number; }
    DataTable *salesTable() const { return m_sales; }
    ScanInput *scanInput() const { return m_scan; }
    // The lines of the kind of return shown: the sale's, or those scanned without a receipt.
    QList<ReturnLineRow *> lineRows() const { return m_stage == Stage::Free ? m_freeRows : m_saleRows; }
    TextInput *reasonInput() const { return m_reason; }
    TextInput *noteInput() const { return m_note; }
    SelectInput *methodSelect() const { return m_method; }
    QLabel *splitLabel() const { return m_split; }
    LargeTotal *refundLabel() const { return m_total; }
    Button *confirmButton() const { return m_confirm; }
    // "Печать чека" beside the sale's head: its receipt again, previewed.
    Button *printSaleButton() const { return m_printSale; }
    const std::optional<ReturnableSale> &sale() const { return m_sale; }
    // What the lines give back now, when every line can be counted.
    std::optional<Kopecks> refund() const { return m_refund; }

    // Looks the sale up by a typed or scanned receipt number.
    void findNumber(const QString &text);
    void openSale(qint64 saleId);
    // A variant scanned or found for a return without a receipt: a new line, or one more of it.
    void addPicked(const StockRow &row);
    // What "Оформить возврат" does; nothing while the lines cannot be counted.
    void confirm();

Q_SIGNALS:
    // A sale's lines are shown, or today's sales are listed.
    void saleShown();
    void salesListed();
    // The return was stored; stock changed.
    void posted(qint64 returnId);

protected:
    // Ctrl+Enter (or the command key) confirms, as it completes a sale at the cash desk.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildPick();
    void buildSale();
    void buildFree();
    void buildMoney();
    void setStage(Stage stage);
    void loadTodaySales();
    void showTodaySales(const QList<SaleListRow> &rows);
    void showSale(const std::optional<ReturnableSale> &sale);
    void clearRows();
    ReturnLineRow *addRow(const QString &label, bool withPrice, QVBoxLayout *into);
    void onCode(const QString &code);
    void recount();
    // One line's refund, or nothing with the line's error set.
    std::optional<Kopecks> countSaleLine(int index);
    std::optional<Kopecks> countFreeLine(int index);
    ReturnRequest request() const;
    void post(const ReturnRequest &request);
    void focusFirstLine();

    QPointer<Storage> m_storage;
    Session m_session;
    Stage m_stage = Stage::Pick;
    std::optional<ReturnableSale> m_sale;
    QList<qint64> m_freeVariants; // the variant of each line without a receipt
    std::optional<Kopecks> m_refund;
    bool m_posting = false;

    SegmentedControl *m_mode = nullptr;
    QWidget *m_pickPage;
    TextInput *m_number;
    Field *m_numberField;
    DataTable *m_sales;
    QStandardItemModel *m_salesModel;
    EmptyState *m_noSales;
    QWidget *m_salePage;
    QLabel *m_saleHead;
    QVBoxLayout *m_saleLines;
    TextInput *m_reason;
    QWidget *m_freePage;
    ScanInput *m_scan;
    QVBoxLayout *m_freeLines;
    EmptyState *m_freeEmpty;
    TextInput *m_note;
    Field *m_noteField;
    QWidget *m_moneyPage;
    SelectInput *m_method;
    QLabel *m_split;
    // Each kind keeps its own lines, so switching between them loses none.
    QList<ReturnLineRow *> m_saleRows;
    QList<ReturnLineRow *> m_freeRows;
    LargeTotal *m_total;
    Button *m_confirm;
    Button *m_printSale = nullptr;
};
