#pragma once

#include "gui/shell/page_context.h"

#include "core/storage/stocktake_repository.h"
#include "core/storage/storage.h"

#include <QPointer>
#include <QWidget>

class Button;
class CountLinesDelegate;
class CountLinesModel;
class DataTable;
class KeyValueRow;
class PageHead;
class QLabel;
class QSortFilterProxyModel;
class QVBoxLayout;
class QuickAddDialog;
class ScanInput;
class WorkbookExport;

// Everything a count loads at once: its head, its lines and its unknown codes.
struct CountScreenData {
    std::optional<CountHeader> header;
    QList<CountLine> lines;
    QList<CountUnknownCode> unknown;
};

// One count: the scanner adds one of whatever it reads, wherever the focus is in the window (its
// Enter never presses a button); a typed quantity replaces the counted one (the counted cell, or
// "Указать количество" for the current row). Codes the catalogue does not know are listed apart; the
// owner may add them to the catalogue on the spot, and the code then counts. The owner sees the
// expected figures, the totals and posts; a cashier counts blind. A count that is no longer open is
// shown as it was posted, read-only, and can be exported.
class CountView : public QWidget {
    Q_OBJECT
public:
    CountView(const PageContext &context, qint64 countId, QWidget *parent = nullptr);

    qint64 countId() const { return m_countId; }
    bool isOpen() const { return m_shown.header && m_shown.header->status == CountStatus::Open; }
    CountLinesModel *model() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    DataTable *table() const { return m_table; }
    ScanInput *scanInput() const { return m_scan; }
    Button *postButton() const { return m_post; }
    Button *cancelButton() const { return m_cancel; }
    Button *exportButton() const { return m_export; }
    Button *backButton() const { return m_back; }
    Button *setQtyButton() const { return m_setQty; }
    QWidget *unknownBox() const { return m_unknownBox; }
    QWidget *totalsBox() const { return m_totalsBox; }
    KeyValueRow *shortRow() const { return m_shortRow; }
    KeyValueRow *surplusRow() const { return m_surplusRow; }
    WorkbookExport *workbookExport() const { return m_workbook; }
    const QList<CountUnknownCode> &unknownCodes() const { return m_shown.unknown; }

Q_SIGNALS:
    void loaded();
    // A scan or a typed quantity is stored and shown.
    void counted(qint64 variantId);
    void unknownListed(const QString &code);
    // Posted or cancelled: the list should be read again.
    void closed();
    void backRequested();

private:
    void buildHead();
    void buildScan(QVBoxLayout *layout);
    void buildTotals(QVBoxLayout *layout);
    void buildTable(QVBoxLayout *layout);
    void load();
    void apply(const CountScreenData &screen);
    void countCode(const QString &code);
    void countVariant(qint64 variantId);
    void typeQty(qint64 variantId, const QString &text);
    void showLine(const CountLine &line);
    void repaintRow(qint64 variantId);
    void showUnknown();
    void showTotals();
    void editCurrentQty();
    void openQuickAdd(const QString &code);
    void askPost();
    void post();
    void askCancel();
    void exportWorkbook();
    void failed(const QString &message);

    // What the screen holds of its count besides the lines, which the model holds.
    struct Shown {
        std::optional<CountHeader> header;
        QList<CountUnknownCode> unknown;
        // The totals of the lines shown, kept per scan.
        CountTotals totals;
    };

    PageContext m_context;
    qint64 m_countId;
    Shown m_shown;
    LoadTicket m_loadTicket;
    PageHead *m_head = nullptr;
    Button *m_back = nullptr;
    Button *m_export = nullptr;
    Button *m_cancel = nullptr;
    Button *m_post = nullptr;
    Button *m_setQty = nullptr;
    ScanInput *m_scan = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_totalsBox = nullptr;
    KeyValueRow *m_shortRow = nullptr;
    KeyValueRow *m_surplusRow = nullptr;
    QWidget *m_unknownBox = nullptr;
    QVBoxLayout *m_unknownLayout = nullptr;
    DataTable *m_table = nullptr;
    CountLinesModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    CountLinesDelegate *m_delegate = nullptr;
    WorkbookExport *m_workbook = nullptr;
    QPointer<QuickAddDialog> m_quickAdd;
    bool m_posting = false;
};
