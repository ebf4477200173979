#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/report_queries.h"
#include "core/storage/storage.h"
#include "gui/kit/popups/drawer.h"
#include "gui/shell/page_context.h"

#include <QMap>
#include <QPointer>

#include <optional>

class Button;
class Chip;
class Field;
class FormGrid;
class MoreSection;
class NumberInput;
class QLabel;
class QVBoxLayout;
class ScanInput;
class SelectInput;
class StockPanel;
class TextInput;

// The drawer in which a product is created or changed. A product with one variant shows that variant's
// prices, barcode and SKU as if they were the product's own; a second variant brings up one card per
// variant. A stored product also shows its stock (StockPanel) and its latest movements. Only the owner
// saves or archives; a cashier may look.
class ProductEditor : public Drawer {
    Q_OBJECT
public:
    // One variant as typed: prices stay text until saved.
    struct Entry {
        qint64 id = 0;
        QString name;
        QString sku;
        QString barcode;
        QString purchase;
        QString sale;
        std::optional<double> qty; // stored variants only
    };

    ProductEditor(const PageContext &context, std::optional<qint64> productId, const QString &initialBarcode,
        QWidget *owner);

    std::optional<qint64> productId() const { return m_productId; }
    bool isNew() const { return !m_productId; }
    const QList<Entry> &entries() const { return m_entries; }
    QString error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    int reloadGeneration() const { return m_generation; }

    // Primary button, or Enter for the owner.
    void save();
    void archive();
    void addVariant();
    void removeEntry(int index);
    // A code from the barcode area (typed with Enter, camera, image file).
    void handleCode(const QString &code);
    // A new code of the shop's own range into entry index's barcode box (not saved until Save).
    void createBarcode(int index);
    // "Печать ценников" for the stored variants, as last loaded.
    void printLabels();

    // For tests.
    TextInput *titleInput() const { return m_title; }
    TextInput *authorInput() const { return m_author; }
    NumberInput *saleInput() const { return m_sale; }
    NumberInput *openingInput() const { return m_opening; }
    NumberInput *minStockInput() const { return m_minStock; }
    NumberInput *purchaseInput() const { return m_purchase; }
    TextInput *barcodeInput() const { return m_barcode; }
    SelectInput *categorySelect() const { return m_category; }
    SelectInput *unitSelect() const { return m_unit; }
    ScanInput *scanInput() const { return m_scan; }
    Chip *barcodeChip() const { return m_barcodeChip; }
    StockPanel *stockPanel() const { return m_panel; }
    MoreSection *moreSection() const { return m_more; }
    MoreSection *variantsSection() const { return m_variantsSection; }
    MoreSection *recentSection() const { return m_recent; }
    Button *saveButton() const { return m_saveButton; }
    Button *archiveButton() const { return m_archiveButton; }
    Button *labelsButton() const { return m_labelsButton; }
    // The "Создать штрихкод" button inside entry index's barcode box.
    Button *createBarcodeButton(int index) const;
    QLabel *errorLabel() const { return m_errorLabel; }
    // The card inputs of entry i: name, barcode, sale, sku, purchase.
    QList<TextInput *> cardInputs(int index) const;
    QStringList recentLines() const;
    // The control of a custom field: SelectInput, NumberInput, DateInput or TextInput by its type.
    QWidget *customInput(qint64 fieldId) const { return m_customControls.value(fieldId); }

Q_SIGNALS:
    // Stored data changed (saved, archived, received, written off).
    void saved();
    // The stock list should open this product instead.
    void openProductRequested(qint64 productId);
    // A load of the product or of its quantities finished; for tests.
    void productLoaded();
    void referencesLoaded();

private:
    // The form, one part per section from top to bottom; buildMore lays its fields on the parking widget.
    void buildForm();
    void buildBarcodeArea();
    void buildStockPanel();
    void buildMainGrid();
    void buildMore(QWidget *parking);
    void buildCategoryField(QWidget *parking);
    void buildVariants();
    void buildRecent();
    void buildErrorLabel();
    void buildFooter();
    void loadReferences();
    void loadProduct();
    void loadMovements();
    // The stock of the stored variants only, after a receive or write-off.
    void loadQuantities();
    // The reload after a save has answered, with the product or an error.
    void endReload();
    void applyProduct(const ProductRecord &product, const QList<std::optional<double>> &quantities);
    void rebuildMoreGrid();
    // One card per variant when there are two or more; a single variant is edited in the form itself.
    void rebuildCards();
    // Takes the cards of the last build out; their inputs and stock labels go with them.
    void clearCards();
    // Entry index's card: the name row, then its codes and prices. Its inputs go to m_cardInputs in the
    // order name, barcode, sale price, SKU, purchase price.
    QWidget *buildVariantCard(int index);
    TextInput *buildCardName(int index);
    // The name, then the stock of a stored variant (refreshUnitTexts fills it in) or, for one not
    // stored yet, the button that removes it.
    QWidget *buildCardTop(int index, TextInput *name);
    // Barcode, sale price, SKU and purchase price, appended to inputs in that order.
    QWidget *buildCardGrid(int index, QList<TextInput *> &inputs);
    void rebuildRecent();
    void refreshEntryLayout();
    void refreshBarcodeArea();
    void refreshTitle();
    void refreshUnitTexts();
    void pushPanel();
    // The error beside the save button; fault, when given, is the text box to correct.
    void setError(const QString &error, QWidget *fault = nullptr);
    // Focuses the input the drawer opened with, after an action inside it.
    void focusStart();
    // The text box of entry index's barcode: the form's own with one variant, else the card's.
    QWidget *barcodeEdit(int index) const;
    TextInput *barcodeBox(int index) const;
    void setOneEntryTexts();
    void setCustomValues();
    void onEnter();
    void wireEnter(TextInput *input);
    void checkTexts(ProductRecord record, double opening, Kopecks openingPrice);
    void checkAndSave(const ProductRecord &record, double opening, Kopecks openingPrice);
    void runSave(const ProductRecord &record, double opening, Kopecks openingPrice);
    void saveDone(qint64 productId, const QString &title);
    QWidget *makeCustomControl(const CustomFieldRow &field);
    // Gives a barcode box its "Создать штрихкод" button (owner only), shown while the box is empty.
    void addCreateBarcode(TextInput *box, int index);

    PageContext m_context;
    std::optional<qint64> m_productId;
    QString m_initialBarcode;

    // Form state.
    QList<Entry> m_entries;
    std::optional<ProductRecord> m_stored; // as last loaded
    QMap<qint64, QString> m_custom;
    QString m_unitCode = QStringLiteral("pcs");
    std::optional<qint64> m_categoryId;
    QList<CategoryRow> m_categories;
    QList<CustomFieldRow> m_fields;
    QList<MovementRow> m_movements;
    QString m_error;
    int m_generation = 0;
    bool m_busy = false;
    bool m_reloading = false; // busy with the reload after a save
    bool m_firstLoad = true;
    bool m_syncing = false;

    LoadTicket m_productTicket;
    LoadTicket m_movementsTicket;
    LoadTicket m_quantitiesTicket;
    LoadTicket m_referencesTicket;

    // Controls.
    QWidget *m_barcodeArea = nullptr;
    QWidget *m_chipRow = nullptr;
    Chip *m_barcodeChip = nullptr;
    ScanInput *m_scan = nullptr;
    StockPanel *m_panel = nullptr;
    TextInput *m_title = nullptr;
    TextInput *m_author = nullptr;
    Field *m_saleField = nullptr;
    NumberInput *m_sale = nullptr;
    Field *m_openingField = nullptr;
    NumberInput *m_opening = nullptr;
    MoreSection *m_more = nullptr;
    FormGrid *m_moreGrid = nullptr;
    Field *m_publisherField = nullptr;
    TextInput *m_publisher = nullptr;
    Field *m_categoryField = nullptr;
    SelectInput *m_category = nullptr;
    Field *m_minStockField = nullptr;
    NumberInput *m_minStock = nullptr;
    Field *m_purchaseField = nullptr;
    NumberInput *m_purchase = nullptr;
    Field *m_barcodeField = nullptr;
    TextInput *m_barcode = nullptr;
    Field *m_skuField = nullptr;
    TextInput *m_sku = nullptr;
    Field *m_unitField = nullptr;
    SelectInput *m_unit = nullptr;
    QList<Field *> m_customFields;
    QMap<qint64, QWidget *> m_customControls;
    MoreSection *m_variantsSection = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QList<QList<TextInput *>> m_cardInputs;
    QList<QLabel *> m_cardQty;
    MoreSection *m_recent = nullptr;
    QWidget *m_recentRows = nullptr;
    QLabel *m_errorLabel = nullptr;
    Button *m_saveButton = nullptr;
    Button *m_archiveButton = nullptr;
    Button *m_labelsButton = nullptr;
    bool m_creatingBarcode = false;
};
