#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"
#include "gui/catalogue/stock_table_model.h"
#include "gui/shell/page_context.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class Button;
class Card;
class Chip;
class DataTable;
class DemoOffer;
class EmptyState;
class PageHead;
class ProductEditor;
class QStackedLayout;
class QVBoxLayout;
class ScanListener;
class SelectInput;
class StockCollation;
class TextInput;

// The stock list, the home screen: every variant of every live product with its quantity, narrowed by
// a search text, a category, an author and the low-stock switch, sorted by a clicked column. It hosts
// the product editor and the goods receipt drawer; which of them is open, and for what, lives in the
// route's query ("p", "new" with "barcode", "receipt"), so other screens can open the page that way.
class StockPage : public QWidget {
    Q_OBJECT
public:
    explicit StockPage(const PageContext &context, QWidget *parent = nullptr);
    ~StockPage() override;

    // For tests and the tour.
    TextInput *searchInput() const { return m_search; }
    DataTable *table() const { return m_table; }
    StockTableModel *stockModel() const { return m_model; }
    Chip *lowChip() const { return m_lowChip; }
    Button *filtersButton() const { return m_filtersButton; }
    Button *labelsButton() const { return m_labelsButton; }
    // "Печать ценников" for the selected rows (the current one when none is selected).
    void printSelectedLabels();
    // The same for what a posted delivery received.
    void printReceiptLabels(qint64 receiptId);
    QWidget *filterRow() const { return m_filterRow; }
    SelectInput *categorySelect() const { return m_categorySelect; }
    SelectInput *authorSelect() const { return m_authorSelect; }
    EmptyState *emptyState() const { return m_empty; }
    // The owner's offer of a sample shop under an empty list; null for a cashier.
    DemoOffer *demoOffer() const { return m_demoOffer; }
    ProductEditor *editor() const;
    bool lowOnly() const { return m_lowOnly; }
    // A whole list is on screen (the first rows of one shown while the rest is read do not count).
    bool isLoaded() const { return m_loaded; }
    int reloadGeneration() const { return m_generation; }
    ScanListener *scanListener() const { return m_scanListener; }

    // What a scanned code leads to; the page's scan listener feeds it.
    void handleScannedCode(const QString &code);

Q_SIGNALS:
    // The rows on screen were replaced by a finished list load.
    void rowsApplied();
    // The first rows of the page's first list are on screen; the rest is still being read.
    void firstRowsApplied();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The page from top to bottom, one part per block.
    void buildHead(QVBoxLayout *layout);
    void buildToolbar(QVBoxLayout *layout);
    void buildFilterRow(QVBoxLayout *layout);
    void buildListCard(QVBoxLayout *layout);
    void buildTable(QWidget *stackHolder);
    void buildMarkTip();
    void reloadAll();
    // After a write of this page's own (a sample shop, a saved product, a posted delivery).
    void reloadAfterWrite();
    void loadList();
    void loadLowCount();
    void loadChoices();
    void applyFirstRows(StockTableModel::Listing listing);
    void applyRows(StockTableModel::Listing listing);
    void applyRoute();
    void navigateWith(const QList<std::pair<QString, QString>> &params);
    void openProduct(qint64 productId);
    void openNewProduct(const QString &barcode = {});
    void clearParams();
    void closeEditor();
    void closeReceiptDrawer();
    void openReceiptDrawer();
    void setLowOnly(bool on);
    void refreshHead();
    void refreshFilters();
    void refreshCard();
    void openRow(int row);
    bool keyPress(QWidget *target, QKeyEvent *event);
    void updateMarkTip(const QPoint &viewportPos);
    void showMarkTip(const QModelIndex &index);
    void hideMarkTip();

    PageContext m_context;
    PageHead *m_head = nullptr;
    Chip *m_lowChip = nullptr;
    Button *m_receiptButton = nullptr;
    Button *m_newButton = nullptr;
    TextInput *m_search = nullptr;
    Button *m_filtersButton = nullptr;
    Button *m_labelsButton = nullptr;
    QWidget *m_filterRow = nullptr;
    SelectInput *m_categorySelect = nullptr;
    SelectInput *m_authorSelect = nullptr;
    Card *m_listCard = nullptr;
    QStackedLayout *m_cardStack = nullptr;
    DataTable *m_table = nullptr;
    EmptyState *m_empty = nullptr;
    DemoOffer *m_demoOffer = nullptr;
    StockTableModel *m_model = nullptr;
    // Shared with the loads, which put a list in order on the storage thread.
    std::shared_ptr<StockCollation> m_collation;
    ScanListener *m_scanListener = nullptr;

    // Page state.
    QString m_searchText;
    bool m_filterRowOpen = false;
    qint64 m_categoryId = 0;
    QString m_author;
    bool m_lowOnly = false;
    qint64 m_lowCount = 0;
    bool m_loaded = false;
    bool m_shownOnce = false;
    int m_generation = 0;

    LoadTicket m_listTicket;
    LoadTicket m_lowTicket;
    LoadTicket m_choicesTicket;
    LoadTicket m_scanTicket;

    // The open editor and what it was made for.
    QPointer<ProductEditor> m_editor;
    qint64 m_editorProductId = 0;
    QString m_editorBarcode;
    QPointer<QWidget> m_receiptDrawer;

    // The low mark's tooltip hangs off an invisible anchor laid over the mark under the pointer or the
    // keyboard.
    QWidget *m_markAnchor = nullptr;
    QPersistentModelIndex m_tipIndex;
    QTimer m_tipDelay;
};
