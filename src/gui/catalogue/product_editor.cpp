/*
 * Runs the drawer in which a product is created or edited with its variants, custom fields, stock
 * and recent movements. m_entries is the working copy of the variants: the boxes write into it and
 * save builds the record from it. One entry is edited in single fields of the form, several in a
 * card apiece, and refreshEntryLayout switches between the two. Loads are storage jobs whose
 * callbacks fill the form. A save passes through save, checkTexts, checkAndSave, runSave and
 * saveDone, with m_busy held while a job or question is pending so that a second save cannot
 * start.
 */
#include "gui/catalogue/product_editor.h"

#include "core/base/formatting.h"
#include "core/base/quantity_limit.h"
#include "core/base/texts.h"
#include "core/printing/instore_barcode.h"
#include "core/printing/label_items.h"
#include "core/storage/stock_documents.h"
#include "gui/catalogue/product_texts.h"
#include "gui/catalogue/stock_panel.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/chip.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/form_grid.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_input.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/printing/label_print_dialog.h"
#include "gui/scanning/scan_input.h"
#include "gui/scanning/scan_listener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The minimum stock as plain decimal text: "0", "3", "2.5".
QString plainNumber(double value)
{
    // Fifteen significant digits are as many as a double carries faithfully, so 0.1 reads "0.1"
    // without a tail of rounding noise, and the 'g' format drops trailing zeros, which turns 2.50
    // into "2.5".
    return QString::number(value, 'g', 15);
}

QString unitText(const QString &code)
{
    return texts::units::label(code);
}

QList<SelectOption> unitOptions()
{
    QList<SelectOption> options;
    for (const texts::CodeText &u : texts::units::entries())
        options.append({ u.code, u.text });
    return options;
}

// A line edit cuts what it is given at 32 767 characters, silently, on load as on paste: the editor
// lets every text in whole and says itself what is too long when it is saved.
template <typename Input> Input *whole(Input *input)
{
    // The same pointer comes back with its own type, so the call can wrap a new expression where
    // an input is created.
    input->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    return input;
}

} // namespace

ProductEditor::ProductEditor(const PageContext &context, std::optional<qint64> productId,
    const QString &initialBarcode, QWidget *owner)
    : Drawer(owner, productId ? texts::product::edit() : texts::product::new_())
    , m_context(context)
    , m_productId(productId)
    , m_initialBarcode(initialBarcode)
{
    setObjectName(QStringLiteral("productEditor"));
    // One entry has to exist before buildForm runs, since setOneEntryTexts and refreshBarcodeArea
    // read m_entries.first(). For a stored product it is a blank stand-by until applyProduct puts
    // the loaded variants in its place.
    Entry first;
    if (isNew()) {
        first.name = texts::product::defaultVariant();
        first.barcode = initialBarcode;
    }
    m_entries.append(first);
    buildForm();
    // Reaches the inputs that are in the widget tree by now. Custom text fields are created later,
    // when the references arrive, and go through whole in makeCustomControl.
    for (TextInput *input : findChildren<TextInput *>())
        whole(input);
    // A scan made in a text or number box of the form was taken back out of it by the window's
    // listener; a new product takes it as its barcode, a stored one only in its "Штрихкод" box.
    ScanListener::setCodeSink(this, [this](const QString &code) {
        if (isNew())
            handleCode(code);
        else
            notify(this, texts::scanGuard::codeNotTakenHere(code), NotifyLevel::Warn);
    });
    // The reference and product jobs report separately. applyProduct keeps the category in
    // m_categoryId and the custom values in m_custom, and the reference callback applies both once
    // its controls exist, so fields that arrive after the product are still filled.
    loadReferences();
    if (m_productId) {
        loadProduct();
        loadMovements();
    }
}

QList<TextInput *> ProductEditor::cardInputs(int index) const
{
    // QList::value gives an empty list for an index without a card, which is the case for index 0
    // while there is a single entry. Callers check the size before they pick an input.
    return m_cardInputs.value(index);
}

QStringList ProductEditor::recentLines() const
{
    QStringList lines;
    if (!m_recentRows)
        return lines;
    // The text is read back from the widgets and not from m_movements, so it is what the rows
    // display. Each row gives its labels in creation order: what happened, when, and the change,
    // joined by '|'.
    for (QWidget *row : m_recentRows->findChildren<QWidget *>(QStringLiteral("recentRow"))) {
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        QStringList parts;
        for (QLabel *l : labels)
            parts << l->text();
        lines << parts.join(QLatin1Char('|'));
    }
    return lines;
}

// Building ------------------------------------------------------------------------------------------

void ProductEditor::wireEnter(TextInput *input)
{
    connect(input, &TextInput::returnPressed, this, &ProductEditor::onEnter);
}

void ProductEditor::buildForm()
{
    // Hidden parent for the fields of the "more" section while they are in no grid.
    // rebuildMoreGrid finds it by this object name among the direct children. If the name or the
    // parent changed, the lookup would give null and the one-variant fields would be left without
    // a parent.
    QWidget *parking = new QWidget(this);
    parking->setObjectName(QStringLiteral("editorParking"));
    parking->hide();

    buildBarcodeArea();
    buildStockPanel();
    buildMainGrid();
    buildMore(parking);
    buildVariants();
    buildRecent();
    buildErrorLabel();
    buildFooter();

    // The title gets the first focus for a stored product and for a new one that came with a
    // barcode. The scan box gets it for a new product without a code. m_scan is created for new
    // products alone, so the stored case must not reach the second branch.
    if (!isNew() || !m_initialBarcode.isEmpty())
        Overlay::markAutofocus(m_title->lineEdit());
    else if (isNew())
        Overlay::markAutofocus(m_scan->lineEdit());

    // These run after the builders because they reach across sections: refreshUnitTexts, for one,
    // writes to the opening stock in the main grid, the minimum stock in the "more" section and
    // the stock panel.
    setOneEntryTexts();
    rebuildMoreGrid();
    refreshEntryLayout();
    refreshUnitTexts();
    refreshTitle();
}

void ProductEditor::buildBarcodeArea()
{
    // Barcode area, new product only.
    if (isNew()) {
        m_barcodeArea = new QWidget;
        auto *areaLayout = new QVBoxLayout(m_barcodeArea);
        areaLayout->setContentsMargins(0, 0, 0, 0);
        m_chipRow = new QWidget(m_barcodeArea);
        auto *chipLayout = new QHBoxLayout(m_chipRow);
        chipLayout->setContentsMargins(0, 0, 0, 0);
        chipLayout->setSpacing(Theme::gap2xs);
        m_barcodeChip = new Chip(QString(), m_chipRow);
        m_barcodeChip->setObjectName(QStringLiteral("barcodeChip"));
        m_barcodeChip->setOn(true);
        m_barcodeChip->setStatic(true);
        chipLayout->addWidget(m_barcodeChip);
        auto *clear = new Button(Button::Variant::Ghost, QString(), m_chipRow);
        clear->setObjectName(QStringLiteral("barcodeChipClear"));
        clear->setIconName(QStringLiteral("x"));
        clear->setIconOnly(true);
        clear->setSize(Button::Size::Sm);
        clear->setAccessibleName(texts::common::delete_());
        connect(clear, &QPushButton::clicked, this, [this] {
            // The entry is cleared first and the widgets follow from it. setOneEntryTexts works
            // under m_syncing, so the barcode box's handler does not refresh the area, and that is
            // done by hand here. The refresh also makes the scan box visible again, which must
            // come before it is given the focus.
            m_entries[0].barcode.clear();
            setOneEntryTexts();
            rebuildCards();
            refreshBarcodeArea();
            m_scan->focus();
        });
        chipLayout->addWidget(clear);
        chipLayout->addStretch(1);
        areaLayout->addWidget(m_chipRow);
        m_scan = new ScanInput(m_context.storage, ScanInput::Mode::CodeOnly, m_barcodeArea);
        m_scan->setObjectName(QStringLiteral("editorScan"));
        m_scan->setPlaceholder(texts::product::scanHint());
        // A code typed or scanned here takes the same path as one delivered by the window's code
        // sink for a new product.
        connect(m_scan, &ScanInput::codeEntered, this, &ProductEditor::handleCode);
        areaLayout->addWidget(m_scan);
        addBodyWidget(m_barcodeArea);
    }
}

void ProductEditor::buildStockPanel()
{
    // Stock panel, stored product only.
    if (m_productId) {
        m_panel = new StockPanel(m_context.storage, m_context.session);
        // Only the stock changed: the form keeps what the user typed and has not saved.
        connect(m_panel, &StockPanel::changed, this, [this] {
            ++m_generation;
            loadQuantities();
            loadMovements();
            Q_EMIT saved();
            focusStart();
        });
        connect(m_panel, &StockPanel::formEnterPressed, this, &ProductEditor::onEnter);
        addBodyWidget(m_panel);
    }
}

void ProductEditor::buildMainGrid()
{
    // Main grid.
    auto *main = new FormGrid(2);
    m_title = new TextInput;
    m_title->setObjectName(QStringLiteral("editorTitle"));
    connect(m_title, &TextInput::textChanged, this, &ProductEditor::refreshTitle);
    wireEnter(m_title);
    main->addField(new Field(texts::product::title(), m_title), 2);
    m_author = new TextInput;
    m_author->setObjectName(QStringLiteral("editorAuthor"));
    wireEnter(m_author);
    main->addField(new Field(texts::product::author(), m_author), 2);
    m_sale = new NumberInput(QStringLiteral("₽"));
    m_sale->setObjectName(QStringLiteral("editorSale"));
    // The single fields mirror entry 0. m_syncing is set while the code fills them from the entry,
    // so what gets written back is the user's typing.
    connect(m_sale, &TextInput::textChanged, this, [this](const QString &t) {
        if (!m_syncing)
            m_entries[0].sale = t;
    });
    wireEnter(m_sale);
    m_saleField = new Field(texts::product::salePrice(), m_sale);
    main->addField(m_saleField);
    m_opening = new NumberInput;
    m_opening->setObjectName(QStringLiteral("editorOpening"));
    m_opening->setPlaceholderText(QStringLiteral("0"));
    wireEnter(m_opening);
    m_openingField = new Field(texts::product::openingQty(), m_opening);
    main->addField(m_openingField);
    addBodyWidget(main);
}

void ProductEditor::buildMore(QWidget *parking)
{
    // "Дополнительно": its grid is laid out again whenever the one-variant fields come or go.
    m_publisher = new TextInput;
    m_publisher->setObjectName(QStringLiteral("editorPublisher"));
    wireEnter(m_publisher);
    // The fields start out under the parking widget. rebuildMoreGrid moves them into a grid once
    // buildForm has created them.
    m_publisherField = new Field(texts::product::publisher(), m_publisher, parking);
    buildCategoryField(parking);
    m_minStock = new NumberInput;
    m_minStock->setObjectName(QStringLiteral("editorMinStock"));
    // Set before the signal is connected, so this starting value does not call pushPanel while the
    // form is half built.
    m_minStock->setText(QStringLiteral("0"));
    connect(m_minStock, &TextInput::textChanged, this, [this] { pushPanel(); });
    wireEnter(m_minStock);
    m_minStockField = new Field(texts::product::minStock(), m_minStock, parking);
    m_purchase = new NumberInput(QStringLiteral("₽"));
    m_purchase->setObjectName(QStringLiteral("editorPurchase"));
    connect(m_purchase, &TextInput::textChanged, this, [this](const QString &t) {
        if (m_syncing)
            return;
        m_entries[0].purchase = t;
        pushPanel();
    });
    wireEnter(m_purchase);
    m_purchaseField = new Field(texts::product::purchasePrice(), m_purchase, parking);
    m_barcode = new TextInput;
    m_barcode->setObjectName(QStringLiteral("editorBarcode"));
    m_barcode->setProperty("codeField", true);
    // Enter here does nothing: a scanner's closing Enter must never save.
    connect(m_barcode, &TextInput::textChanged, this, [this](const QString &t) {
        if (m_syncing)
            return;
        m_entries[0].barcode = t;
        refreshBarcodeArea();
    });
    // Index 0 is fixed here because this box belongs to entry 0. The boxes in the cards pass their
    // own index.
    addCreateBarcode(m_barcode, 0);
    m_barcodeField = new Field(texts::product::barcode(), m_barcode, parking);
    m_sku = new TextInput;
    m_sku->setObjectName(QStringLiteral("editorSku"));
    connect(m_sku, &TextInput::textChanged, this, [this](const QString &t) {
        if (!m_syncing)
            m_entries[0].sku = t;
    });
    wireEnter(m_sku);
    m_skuField = new Field(texts::product::sku(), m_sku, parking);
    m_skuField->setHint(texts::product::skuHint());
    m_unit = new SelectInput;
    m_unit->setObjectName(QStringLiteral("editorUnit"));
    m_unit->setOptions(unitOptions());
    m_unit->setValue(m_unitCode);
    connect(m_unit, &SelectInput::valueChanged, this, [this](const QString &value) {
        m_unitCode = value;
        refreshUnitTexts();
    });
    m_unitField = new Field(texts::product::unit(), m_unit, parking);
    m_more = new MoreSection(texts::product::more(), false);
    m_more->setObjectName(QStringLiteral("editorMore"));
    addBodyWidget(m_more);
}

void ProductEditor::buildCategoryField(QWidget *parking)
{
    m_category = new SelectInput;
    m_category->setObjectName(QStringLiteral("editorCategory"));
    m_category->setOptions({ { QString(), texts::common::none() } });
    connect(m_category, &SelectInput::valueChanged, this, [this](const QString &value) {
        // Ids travel through the select as decimal text: "7" becomes category 7, and the empty
        // value of the first option becomes "no category".
        m_categoryId = value.isEmpty() ? std::nullopt : std::optional<qint64>(value.toLongLong());
    });
    m_category->setCreateHandler(
        texts::product::newCategory(), [this](const QString &name, const SelectInput::CreateDone &done) {
            // Each way out of this handler calls done: with no value for a blank name or a failed
            // job, with the id as text on success. A new branch has to do the same, or the select
            // is left without its answer.
            const QString trimmed = name.trimmed();
            if (trimmed.isEmpty()) {
                done(std::nullopt);
                return;
            }
            struct Created {
                qint64 id;
                QList<CategoryRow> categories;
            };
            m_context.storage->run(
                this,
                [trimmed](Database &db) {
                    // The list is read in the same job, after ensureCategory has returned, so the
                    // callback gets the id together with a list no older than it.
                    const qint64 id = ensureCategory(db, trimmed);
                    return Created { id, listCategories(db) };
                },
                [this, done](Created created) {
                    m_categories = created.categories;
                    QList<SelectOption> options { { QString(), texts::common::none() } };
                    for (const CategoryRow &c : m_categories)
                        options.append({ QString::number(c.id), c.name });
                    // The options go in before the value, so that the id has its entry in the list
                    // when it is selected.
                    m_category->setOptions(options);
                    m_categoryId = created.id;
                    m_category->setValue(QString::number(created.id));
                    done(QString::number(created.id));
                },
                [this, done](const QString &message) {
                    notify(this, texts::errors::categoryNotCreated(message), NotifyLevel::Error);
                    done(std::nullopt);
                });
        });
    // Creating a category is a write, and only the owner writes: a cashier's list has no create entry.
    if (!m_context.owner())
        m_category->setCreateHandler(QString(), {});
    m_categoryField = new Field(texts::product::category(), m_category, parking);
}

void ProductEditor::buildVariants()
{
    // Variants.
    m_variantsSection = new MoreSection(texts::product::variants(), false);
    m_variantsSection->setObjectName(QStringLiteral("editorVariants"));
    auto *hint = new QLabel(texts::product::variantsHint());
    hint->setWordWrap(true);
    hint->setFont(Theme::smallFont());
    hint->setProperty("tone", QStringLiteral("muted"));
    m_variantsSection->addWidget(hint);
    // Stays empty and hidden while there is one entry. rebuildCards fills it from the second entry
    // on.
    m_cards = new QWidget;
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(Theme::gapMd);
    m_variantsSection->addWidget(m_cards);
    auto *add = new Button(Button::Variant::Secondary, texts::product::addVariant());
    add->setObjectName(QStringLiteral("addVariant"));
    add->setIconName(QStringLiteral("plus"));
    connect(add, &QPushButton::clicked, this, &ProductEditor::addVariant);
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 0, 0, 0);
    addRow->addWidget(add);
    addRow->addStretch(1);
    auto *addHolder = new QWidget;
    addHolder->setLayout(addRow);
    m_variantsSection->addWidget(addHolder);
    addBodyWidget(m_variantsSection);
}

void ProductEditor::buildRecent()
{
    // Recent movements, stored product with movements only.
    m_recent = new MoreSection(texts::product::recent(), false);
    m_recent->setObjectName(QStringLiteral("editorRecent"));
    m_recentRows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(m_recentRows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(Theme::gapXs);
    m_recent->addWidget(m_recentRows);
    m_recent->hide();
    addBodyWidget(m_recent);
}

void ProductEditor::buildErrorLabel()
{
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("editorError"));
    m_errorLabel->setProperty("tone", QStringLiteral("danger"));
    m_errorLabel->setFont(Theme::smallFont());
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    addFooterNote(m_errorLabel);
}

void ProductEditor::buildFooter()
{
    // Footer, owner only.
    if (m_context.owner()) {
        m_saveButton = new Button(
            Button::Variant::Primary, isNew() ? texts::product::create() : texts::common::save());
        m_saveButton->setObjectName(QStringLiteral("editorSave"));
        m_saveButton->setBlock(true);
        connect(m_saveButton, &QPushButton::clicked, this, &ProductEditor::save);
        addFooterWidget(m_saveButton, 1);
        if (m_productId) {
            m_archiveButton = new Button(Button::Variant::Danger, QString());
            m_archiveButton->setObjectName(QStringLiteral("editorArchive"));
            m_archiveButton->setIconName(QStringLiteral("archive"));
            m_archiveButton->setIconOnly(true);
            m_archiveButton->setAccessibleName(texts::product::archive());
            Tooltip::attach(m_archiveButton, texts::product::archive());
            connect(m_archiveButton, &QPushButton::clicked, this, &ProductEditor::archive);
            addFooterWidget(m_archiveButton);
        }
    }
    // Anyone may print labels of a stored product: it changes nothing.
    if (m_productId) {
        m_labelsButton = new Button(Button::Variant::Secondary, texts::labels::print());
        m_labelsButton->setObjectName(QStringLiteral("editorLabels"));
        connect(m_labelsButton, &QPushButton::clicked, this, &ProductEditor::printLabels);
        addFooterWidget(m_labelsButton);
    }
}

void ProductEditor::addCreateBarcode(TextInput *box, int index)
{
    if (!m_context.owner())
        return;
    // An icon inside the box: a half-width box has no room for the words and still wants its text.
    auto *create = new Button(Button::Variant::Ghost, QString());
    create->setObjectName(QStringLiteral("createBarcode"));
    create->setSize(Button::Size::Sm);
    create->setIconName(QStringLiteral("scan-barcode"));
    create->setIconOnly(true);
    create->setAccessibleName(texts::labels::createBarcode());
    Tooltip::attach(create, texts::labels::createBarcode());
    // With TabFocus a mouse click leaves the focus where it was, so creating a code does not take
    // the cursor out of the box being edited, while the button can still be reached by keyboard.
    create->setFocusPolicy(Qt::TabFocus);
    box->setTrailing(create);
    // The first state is set by hand, since the handler below reacts to later changes only. Both
    // trim the text, so a box with nothing but spaces still offers the button.
    create->setVisible(box->text().trimmed().isEmpty());
    connect(box, &TextInput::textChanged, create,
        [create](const QString &t) { create->setVisible(t.trimmed().isEmpty()); });
    connect(create, &QPushButton::clicked, this, [this, index] { createBarcode(index); });
}

Button *ProductEditor::createBarcodeButton(int index) const
{
    TextInput *box = barcodeBox(index);
    // Gives null when the index has no box, and also when the box's trailing widget is not a
    // Button.
    return box ? qobject_cast<Button *>(box->trailing()) : nullptr;
}

void ProductEditor::createBarcode(int index)
{
    // One request at a time: the codes in use on this form are collected when a request starts, so
    // a second one started before the first has answered would not know the code still on its way.
    if (m_creatingBarcode || !m_context.storage || index < 0 || index >= m_entries.size())
        return;
    // Codes typed into this form but not saved yet are taken too, so two new variants never share one.
    QStringList pending;
    for (const Entry &e : std::as_const(m_entries))
        if (!e.barcode.trimmed().isEmpty())
            pending.append(e.barcode.trimmed());
    m_creatingBarcode = true;
    m_context.storage->run(
        this, [pending](Database &db) { return createInStoreBarcode(db, pending); },
        [this, index](const QString &code) {
            m_creatingBarcode = false;
            // Entries can be removed while the job runs, so the index that was valid at the click
            // is tested again.
            if (index >= m_entries.size())
                return;
            // Setting the text already updates the entry through the box's handler. The assignment
            // below covers an entry whose box is not there at the moment, and otherwise writes the
            // same code again.
            if (TextInput *box = barcodeBox(index))
                box->setText(code);
            m_entries[index].barcode = code;
            refreshBarcodeArea();
        },
        [this](const QString &message) {
            m_creatingBarcode = false;
            notify(this, texts::labels::notCreated(message), NotifyLevel::Error);
        });
}

void ProductEditor::printLabels()
{
    // Labels are made from the last loaded product and not from the form, so a title or price that
    // was typed but not saved does not reach them. Until the first load has come back there is
    // nothing to print.
    if (!m_stored)
        return;
    QList<LabelItem> items;
    const qint64 count = m_stored->variants.size();
    for (const VariantRecord &v : std::as_const(m_stored->variants)) {
        StockRow row;
        row.variant_id = v.id;
        row.title = m_stored->title;
        // An empty author or barcode is left at the row's default and not set to an empty text.
        if (!m_stored->author.isEmpty())
            row.author = m_stored->author;
        row.variant_name = v.name;
        row.variant_count = count;
        if (!v.barcode.isEmpty())
            row.barcode = v.barcode;
        row.sale_price = v.sale_price;
        items.append(labelItemFor(row));
    }
    openLabelPrint(m_context, items, this);
}

QWidget *ProductEditor::makeCustomControl(const CustomFieldRow &field)
{
    // The id is copied because the handlers outlive the reference to the field row, which belongs
    // to a list that the next reference load replaces.
    const qint64 id = field.id;
    auto remember = [this, id](const QString &value) {
        if (!m_syncing)
            m_custom[id] = value;
    };
    // Three answers, kept as text: "1" for yes, "0" for no and empty for not answered, so an
    // untouched field is not saved as a no.
    if (field.type == QLatin1String("bool")) {
        auto *select = new SelectInput;
        select->setOptions({ { QString(), texts::common::none() },
            { QStringLiteral("1"), texts::common::yes() }, { QStringLiteral("0"), texts::common::no() } });
        connect(select, &SelectInput::valueChanged, this, remember);
        return select;
    }
    if (field.type == QLatin1String("date")) {
        auto *date = new DateInput;
        connect(date, &DateInput::valueChanged, this, remember);
        return date;
    }
    // Whatever is neither bool nor date ends here. A number gets a NumberInput, and a type not
    // named in this method falls back to a plain text box.
    auto *input = whole(field.type == QLatin1String("number") ? new NumberInput : new TextInput);
    connect(input, &TextInput::textChanged, this, remember);
    wireEnter(input);
    return input;
}

void ProductEditor::rebuildMoreGrid()
{
    QWidget *parking = findChild<QWidget *>(QStringLiteral("editorParking"), Qt::FindDirectChildrenOnly);
    auto *grid = new FormGrid(2);
    const bool one = m_entries.size() == 1;
    grid->addField(m_publisherField, 2);
    grid->addField(m_categoryField);
    grid->addField(m_minStockField);
    // These three exist once, for entry 0. With several entries the cards carry the same data, so
    // the fields wait under the parking widget. QWidget::setParent hides a widget, hence the
    // show() on the way back.
    for (Field *f : { m_purchaseField, m_barcodeField, m_skuField }) {
        if (one) {
            grid->addField(f);
            f->show();
        } else {
            f->setParent(parking);
        }
    }
    grid->addField(m_unitField);
    for (Field *f : m_customFields)
        grid->addField(f);
    // By now the fields have moved to the new grid or to the parking widget. The old grid must not
    // go before that, because Qt deletes a widget's children with it and the fields would be lost.
    if (m_moreGrid)
        m_moreGrid->deleteLater();
    m_moreGrid = grid;
    m_more->addWidget(grid);
}

// Loading -------------------------------------------------------------------------------------------

void ProductEditor::loadReferences()
{
    struct References {
        QList<CategoryRow> categories;
        QList<CustomFieldRow> fields;
    };
    m_context.storage->run(
        this, m_referencesTicket,
        [](Database &db) {
            return References { listCategories(db), listCustomFields(db) };
        },
        [this](const References &refs) {
            m_categories = refs.categories;
            QList<SelectOption> options { { QString(), texts::common::none() } };
            for (const CategoryRow &c : m_categories)
                options.append({ QString::number(c.id), c.name });
            m_category->setOptions(options);
            m_category->setValue(m_categoryId ? QString::number(*m_categoryId) : QString());
            m_fields = refs.fields;
            // The grid lays the custom fields out in list order, so sorting by id keeps their
            // places the same whatever order the storage returns.
            std::sort(m_fields.begin(), m_fields.end(),
                [](const CustomFieldRow &a, const CustomFieldRow &b) { return a.id < b.id; });
            // qDeleteAll leaves the pointers in the list, so both containers are emptied right
            // away. rebuildMoreGrid and setCustomValues walk them below and would otherwise meet
            // deleted widgets.
            qDeleteAll(m_customFields);
            m_customFields.clear();
            m_customControls.clear();
            for (const CustomFieldRow &f : m_fields) {
                QWidget *control = makeCustomControl(f);
                m_customControls.insert(f.id, control);
                m_customFields.append(new Field(f.name, control));
            }
            rebuildMoreGrid();
            // The new controls start empty. This fills them from m_custom, which holds the loaded
            // values as well as what the user has entered since.
            setCustomValues();
            Q_EMIT referencesLoaded();
        },
        [this](const QString &message) {
            notify(this, texts::errors::productFieldsNotLoaded(message), NotifyLevel::Error);
        });
}

void ProductEditor::loadProduct()
{
    struct Loaded {
        ProductRecord product;
        QList<std::optional<double>> quantities;
    };
    const qint64 id = *m_productId;
    m_context.storage->run(
        this, m_productTicket,
        [id](Database &db) {
            // The leading :: picks the free storage function, which the member of the same name
            // hides in here.
            Loaded loaded { ::loadProduct(db, id), {} };
            QList<qint64> variantIds;
            for (const VariantRecord &v : std::as_const(loaded.product.variants))
                variantIds.append(v.id);
            // Asked for in the order of the variants, since applyProduct pairs quantity and
            // variant by position.
            loaded.quantities = currentQtys(db, variantIds);
            return loaded;
        },
        [this](const Loaded &loaded) {
            // The entries are replaced before endReload lifts m_busy. The other way round, a save
            // could still see a freshly stored variant with id 0 and store it a second time.
            applyProduct(loaded.product, loaded.quantities);
            endReload();
        },
        [this](const QString &message) {
            endReload();
            notify(this, texts::errors::productNotLoaded(message), NotifyLevel::Error);
        });
}

void ProductEditor::endReload()
{
    // m_busy is released just when a reload after a save has taken it. The first load, started by
    // the constructor, does not hold it, and clearing it then could free the editor in the middle
    // of an archive job.
    if (!m_reloading)
        return;
    m_reloading = false;
    m_busy = false;
}

void ProductEditor::loadQuantities()
{
    QList<qint64> ids;
    // Unsaved entries are sent along with id 0, which keeps ids and quantities in step by
    // position. On the way back such an entry is skipped by the test on e.id.
    for (const Entry &e : std::as_const(m_entries))
        ids.append(e.id);
    m_context.storage->run(
        this, m_quantitiesTicket, [ids](Database &db) { return currentQtys(db, ids); },
        [this, ids](const QList<std::optional<double>> &quantities) {
            // Matched by id: variants added or removed meanwhile keep what they have.
            for (Entry &e : m_entries) {
                const qsizetype at = e.id ? ids.indexOf(e.id) : -1;
                if (at >= 0)
                    e.qty = quantities.at(at);
            }
            refreshUnitTexts();
            pushPanel();
            Q_EMIT productLoaded();
        },
        [this](const QString &message) {
            notify(this, texts::errors::productNotLoaded(message), NotifyLevel::Error);
        });
}

void ProductEditor::loadMovements()
{
    MovementFilter filter;
    // Needs a stored product, as the id is read without a test. The callers see to that: the
    // constructor checks for an id, the stock panel exists only with one, and saveDone returns
    // earlier for a new product.
    filter.productId = *m_productId;
    filter.limit = 8;
    m_context.storage->run(
        this, m_movementsTicket, [filter](Database &db) { return listMovements(db, filter); },
        [this](QList<MovementRow> rows) {
            m_movements = std::move(rows);
            rebuildRecent();
        },
        [this](const QString &message) {
            notify(this, texts::errors::movementsNotLoaded(message), NotifyLevel::Error);
        });
}

void ProductEditor::applyProduct(const ProductRecord &product, const QList<std::optional<double>> &quantities)
{
    // Replaces the whole form, edits that were not saved included. A mere change of stock
    // therefore goes through loadQuantities instead.
    m_stored = product;
    m_syncing = true;
    m_title->setText(product.title);
    m_author->setText(product.author);
    m_publisher->setText(product.publisher);
    m_categoryId = product.category_id;
    m_category->setValue(m_categoryId ? QString::number(*m_categoryId) : QString());
    m_unitCode = product.unit;
    m_unit->setValue(m_unitCode);
    // This box's handler does not look at m_syncing, so a changed value calls pushPanel while
    // m_entries still holds the previous variants. refreshEntryLayout pushes again further down,
    // when the new ones are in.
    m_minStock->setText(plainNumber(product.min_stock));
    m_syncing = false;
    m_entries.clear();
    for (int i = 0; i < product.variants.size(); ++i) {
        const VariantRecord &v = product.variants.at(i);
        // Prices are turned into editable text here and parsed back in save. QList::value leaves
        // the quantity unset if the list is shorter than the variants.
        m_entries.append({ v.id, v.name, v.sku, v.barcode, moneyInputText(v.purchase_price),
            moneyInputText(v.sale_price), quantities.value(i) });
    }
    // Code all over the editor reads m_entries.first(), so a product without variants gets a blank
    // entry. Its id is 0, the mark of a variant that is not stored yet.
    if (m_entries.isEmpty())
        m_entries.append(Entry {});
    m_custom = product.custom;
    // Several variants open their section on the first load. Later loads, such as the one after a
    // save, leave it as the user has set it.
    if (m_firstLoad) {
        m_firstLoad = false;
        m_variantsSection->setOpen(m_entries.size() > 1);
    }
    setOneEntryTexts();
    setCustomValues();
    refreshEntryLayout();
    refreshUnitTexts();
    refreshTitle();
    Q_EMIT productLoaded();
}

void ProductEditor::setCustomValues()
{
    // Without the flag, filling a control could run its handler and write into m_custom, adding an
    // entry for a field that had no stored value.
    m_syncing = true;
    for (auto it = m_customControls.cbegin(); it != m_customControls.cend(); ++it) {
        const QString value = m_custom.value(it.key());
        // The controls are told apart by class. A NumberInput is reached through the TextInput
        // branch, since makeCustomControl handles both as that type. A field without a value gets
        // an empty text, which clears what the control showed before.
        if (auto *select = qobject_cast<SelectInput *>(it.value()))
            select->setValue(value);
        else if (auto *date = qobject_cast<DateInput *>(it.value()))
            date->setValue(value);
        else if (auto *input = qobject_cast<TextInput *>(it.value()))
            input->setText(value);
    }
    m_syncing = false;
}

// Layout of the entries -----------------------------------------------------------------------------

void ProductEditor::setOneEntryTexts()
{
    // The flag keeps the handlers of these four boxes from writing back into the entry that is
    // being read. Because of it they also skip their follow-up work, so callers refresh the
    // barcode area, the cards or the panel themselves where needed.
    m_syncing = true;
    const Entry &e = m_entries.first();
    m_sale->setText(e.sale);
    m_purchase->setText(e.purchase);
    m_barcode->setText(e.barcode);
    m_sku->setText(e.sku);
    m_syncing = false;
}

void ProductEditor::refreshEntryLayout()
{
    const bool one = m_entries.size() == 1;
    m_saleField->setVisible(one);
    m_openingField->setVisible(one && isNew());
    // The purchase field's parent tells which layout the present grid was built for, so the grid
    // is rebuilt just when the form crosses between one entry and several. Going from 1 to 2
    // compares true with false and rebuilds; going from 2 to 3 compares false with false and
    // leaves the grid alone.
    const bool moreHadOne = m_purchaseField->parentWidget() == m_moreGrid;
    if (moreHadOne != one)
        rebuildMoreGrid();
    m_variantsSection->setTitle(one ? texts::product::variants()
                                    : texts::product::variants() + QStringLiteral(" (")
                + QString::number(m_entries.size()) + QLatin1Char(')'));
    rebuildCards();
    refreshBarcodeArea();
    pushPanel();
}

void ProductEditor::rebuildCards()
{
    // Throws the present boxes away, with the cursor in them, so the typing handlers of a card
    // must not call this. They update the entry and refresh the panel or the barcode area instead.
    clearCards();
    if (m_entries.size() < 2) {
        m_cards->hide();
        return;
    }
    m_cards->show();
    for (int i = 0; i < m_entries.size(); ++i)
        m_cardsLayout->addWidget(buildVariantCard(i));
    // The quantity labels of the new cards are still blank, and this writes their texts.
    refreshUnitTexts();
}

void ProductEditor::clearCards()
{
    // takeAt hands over the layout item but not its widget, so both are disposed of here. The
    // widget goes by deleteLater because the call may come from the remove button inside that very
    // card, whose click is still being handled. Hiding it takes it out of sight until then.
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Both lists hold bare pointers into the cards just discarded, so they have to be emptied
    // along with them.
    m_cardInputs.clear();
    m_cardQty.clear();
}

QWidget *ProductEditor::buildVariantCard(int index)
{
    auto *card = new Card(true);
    card->setObjectName(QStringLiteral("variantCard"));
    TextInput *name = buildCardName(index);
    card->addWidget(buildCardTop(index, name));
    QList<TextInput *> inputs { name };
    card->addWidget(buildCardGrid(index, inputs));
    // The cards are built in entry order and appended, so a position in m_cardInputs is also the
    // index of the entry.
    m_cardInputs.append(inputs);
    return card;
}

TextInput *ProductEditor::buildCardName(int index)
{
    auto *name = whole(new TextInput);
    name->setPlaceholderText(texts::product::variantName());
    name->setAccessibleName(texts::product::variantName());
    name->lineEdit()->setAccessibleName(texts::product::variantName());
    name->setText(m_entries.at(index).name);
    // The captured index stays right because adding or removing an entry goes on to
    // refreshEntryLayout, which builds the cards anew with fresh indexes.
    connect(name, &TextInput::textChanged, this, [this, index](const QString &t) {
        m_entries[index].name = t;
        pushPanel();
    });
    wireEnter(name);
    return name;
}

QWidget *ProductEditor::buildCardTop(int index, TextInput *name)
{
    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::gapSm);
    top->addWidget(name, 1);
    QLabel *qty = nullptr;
    // A stored variant shows its stock, while one not saved yet can be removed. removeEntry
    // applies the same test on the id.
    if (m_entries.at(index).id) {
        qty = new QLabel;
        qty->setFont(Theme::smallFont());
        qty->setProperty("tone", QStringLiteral("muted"));
        top->addWidget(qty);
    } else {
        auto *remove = new Button(Button::Variant::Ghost, QString());
        remove->setObjectName(QStringLiteral("removeVariant"));
        remove->setIconName(QStringLiteral("x"));
        remove->setIconOnly(true);
        remove->setAccessibleName(texts::common::delete_());
        connect(remove, &QPushButton::clicked, this, [this, index] { removeEntry(index); });
        top->addWidget(remove);
    }
    // Appended even when null, so that positions keep matching the entries. refreshUnitTexts skips
    // the nulls.
    m_cardQty.append(qty);
    auto *topHolder = new QWidget;
    topHolder->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    return topHolder;
}

QWidget *ProductEditor::buildCardGrid(int index, QList<TextInput *> &inputs)
{
    const Entry &e = m_entries.at(index);
    auto *grid = new FormGrid(2);
    auto *barcode = whole(new TextInput);
    barcode->setProperty("codeField", true);
    barcode->setText(e.barcode);
    // Connected after the text is set, so filling the box does not run the handler. There is no
    // wireEnter for it, because the Enter that ends a scan must not start a save, just as with the
    // single barcode box.
    connect(barcode, &TextInput::textChanged, this, [this, index](const QString &t) {
        m_entries[index].barcode = t;
        // The area at the top shows the code of entry 0, so the other cards have no effect on it.
        if (index == 0)
            refreshBarcodeArea();
    });
    addCreateBarcode(barcode, index);
    grid->addField(new Field(texts::product::barcode(), barcode));
    auto *sale = new NumberInput(QStringLiteral("₽"));
    sale->setText(e.sale);
    connect(
        sale, &TextInput::textChanged, this, [this, index](const QString &t) { m_entries[index].sale = t; });
    wireEnter(sale);
    grid->addField(new Field(texts::product::salePrice(), sale));
    auto *sku = whole(new TextInput);
    sku->setText(e.sku);
    connect(
        sku, &TextInput::textChanged, this, [this, index](const QString &t) { m_entries[index].sku = t; });
    wireEnter(sku);
    grid->addField(new Field(texts::product::sku(), sku));
    auto *purchase = new NumberInput(QStringLiteral("₽"));
    purchase->setText(e.purchase);
    connect(purchase, &TextInput::textChanged, this, [this, index](const QString &t) {
        m_entries[index].purchase = t;
        pushPanel();
    });
    wireEnter(purchase);
    grid->addField(new Field(texts::product::purchasePrice(), purchase));
    // The order is relied upon elsewhere: the name is already at position 0, where addVariant
    // looks for it, and the barcode must follow at position 1, where barcodeBox and barcodeEdit
    // take it.
    inputs << barcode << sale << sku << purchase;
    return grid;
}

void ProductEditor::refreshBarcodeArea()
{
    if (!m_barcodeArea)
        return;
    const QString code = m_entries.first().barcode;
    const bool hasCode = !code.isEmpty();
    // Without a code the scan box is shown. With a code and one entry the chip takes its place.
    // With a code and several entries neither is shown, as the cards display the codes, and the
    // whole area goes.
    m_chipRow->setVisible(hasCode && m_entries.size() == 1);
    m_barcodeChip->setText(texts::product::barcode() + QStringLiteral(": ") + code);
    m_scan->setVisible(!hasCode);
    // isVisibleTo asks whether the chip row would show if its parent did. isVisible would answer
    // false as long as the drawer itself is not on screen, for example during buildForm.
    m_barcodeArea->setVisible(m_chipRow->isVisibleTo(m_barcodeArea) || !hasCode);
}

void ProductEditor::refreshTitle()
{
    if (isNew())
        return;
    const QString text = m_title->text();
    // The header follows the title as it is typed and falls back to the general wording when the
    // box is empty.
    setTitle(text.isEmpty() ? texts::product::edit() : text);
}

void ProductEditor::refreshUnitTexts()
{
    const QString unit = unitText(m_unitCode);
    m_opening->setUnit(unit);
    m_minStock->setUnit(unit);
    // With one entry there are no cards, the list is empty and nothing happens here. A quantity
    // that is not known is shown as 0.
    for (int i = 0; i < m_cardQty.size() && i < m_entries.size(); ++i) {
        if (m_cardQty.at(i))
            m_cardQty.at(i)->setText(formatQty(m_entries.at(i).qty.value_or(0)) + QLatin1Char(' ') + unit);
    }
    if (m_panel)
        m_panel->setUnit(m_unitCode);
}

void ProductEditor::pushPanel()
{
    if (!m_panel)
        return;
    // The panel is given the entries as they stand in the form, with names and purchase prices
    // that may not be saved yet. That is why the boxes for these call pushPanel on each change.
    QList<StockPanelEntry> entries;
    for (const Entry &e : m_entries)
        entries.append({ e.id, e.name, e.purchase, e.qty });
    m_panel->setEntries(entries);
    // A minimum that cannot be read as a quantity counts as 0, the same as in save.
    m_panel->setMinStock(parseQty(m_minStock->text()).value_or(0));
}

void ProductEditor::rebuildRecent()
{
    // The cast is unchecked and depends on buildRecent giving m_recentRows a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(m_recentRows->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool several = m_entries.size() > 1;
    for (const MovementRow &m : m_movements) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("recentRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Theme::gapXs);
        QString what = texts::history::kinds::label(m.kind);
        if (m.reason && !m.reason->isEmpty())
            what += QStringLiteral(" · ") + texts::writeoff::reasons::label(*m.reason);
        // With a single entry the variant's name would tell the reader nothing, so it is added
        // just when there are several.
        if (several)
            what += QStringLiteral(" · ") + m.variant_name;
        // A long kind, reason and variant wraps rather than push the change out of the drawer.
        auto *whatLabel = new QLabel(what);
        whatLabel->setWordWrap(true);
        h->addWidget(whatLabel);
        auto *when = new QLabel(m.created_at.left(16));
        when->setProperty("tone", QStringLiteral("muted"));
        h->addWidget(when);
        h->addStretch(1);
        // A gain gets its plus sign here, so a delta of 3 starts with "+". A negative delta gets
        // no prefix and is set in the danger tone below.
        auto *change = new QLabel((m.delta > 0 ? QStringLiteral("+") : QString()) + formatQty(m.delta));
        change->setFont(Theme::numberFont(Theme::textPx, 700));
        if (m.delta < 0)
            change->setProperty("tone", QStringLiteral("danger"));
        h->addWidget(change);
        layout->addWidget(row);
    }
    m_recent->setVisible(!m_movements.isEmpty());
}

// Editing -------------------------------------------------------------------------------------------

void ProductEditor::addVariant()
{
    // The single form has no box for the variant's name, so it may be empty without the user
    // knowing. It gets the default name now that its card is about to show it.
    if (m_entries.size() == 1 && m_entries.first().name.isEmpty())
        m_entries.first().name = texts::product::defaultVariant();
    m_entries.append(Entry {});
    m_variantsSection->setOpen(true);
    refreshEntryLayout();
    // Comes after the layout has been refreshed, because the card of the new entry does not exist
    // before. Its first input is the name.
    if (!m_cardInputs.isEmpty())
        m_cardInputs.last().first()->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void ProductEditor::removeEntry(int index)
{
    // Stored variants are refused, as are indexes out of range and the last entry left, since the
    // form needs at least one.
    if (index < 0 || index >= m_entries.size() || m_entries.at(index).id != 0 || m_entries.size() < 2)
        return;
    m_entries.removeAt(index);
    // What was typed in the cards went into the entries but not into the single fields. They come
    // back into use now, so they take the texts of the entry that remains.
    if (m_entries.size() == 1)
        setOneEntryTexts();
    refreshEntryLayout();
}

void ProductEditor::handleCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    // The lookup comes first, since a code that is already in the catalogue should lead to its
    // product and not into a second one. The form is changed in the callback, against the entries
    // as they are by then.
    m_context.storage->run(
        this, [trimmed](Database &db) { return findByBarcode(db, trimmed); },
        [this, trimmed](std::optional<StockRow> found) {
            if (found) {
                // A hit on one of the stored variants in this form is no conflict. Entries that
                // are not stored have id 0 and cannot match.
                const bool own = std::any_of(m_entries.cbegin(), m_entries.cend(),
                    [&](const Entry &e) { return e.id != 0 && e.id == found->variant_id; });
                if (!own) {
                    notify(this, texts::product::alreadyExists() + QStringLiteral(": ") + found->title,
                        NotifyLevel::Warn);
                    Q_EMIT openProductRequested(found->product_id);
                    return;
                }
            }
            // A code that is already in one of the entries is left where it is, so scanning the
            // same item twice changes nothing.
            for (const Entry &e : m_entries) {
                if (e.barcode.trimmed() == trimmed)
                    return;
            }
            // The code goes to the first entry and replaces the one it had, also when there are
            // several.
            m_entries.first().barcode = trimmed;
            setOneEntryTexts();
            rebuildCards();
            refreshBarcodeArea();
            // The cursor moves just while the title is still blank, so a later scan does not pull
            // the user out of another field.
            if (m_title->text().trimmed().isEmpty())
                m_title->lineEdit()->setFocus(Qt::OtherFocusReason);
        },
        [this](const QString &message) {
            notify(this, texts::errors::barcodeNotLooked(message), NotifyLevel::Error);
        });
}

// Saving --------------------------------------------------------------------------------------------

void ProductEditor::setError(const QString &error, QWidget *fault)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    // An empty text clears the message and leaves the focus alone. save begins with such a call to
    // remove the error of the previous attempt.
    if (error.isEmpty())
        return;
    // The error sits beside the save button, always in sight; the field at fault gets the focus and
    // is scrolled into view, a closed section opened for it.
    if (fault) {
        // The section is opened before the focus is set, because a widget that is hidden cannot
        // take it.
        for (MoreSection *section : { m_more, m_variantsSection }) {
            if (section && section->isAncestorOf(fault) && !section->isOpen())
                section->setOpen(true);
        }
        fault->setFocus(Qt::OtherFocusReason);
        showInBody(fault);
    }
}

void ProductEditor::focusStart()
{
    // Where the editor opened: the scan field while the product has no code, else its title.
    if (m_scan && m_scan->isVisibleTo(this))
        m_scan->focus();
    else
        m_title->lineEdit()->setFocus(Qt::OtherFocusReason);
}

TextInput *ProductEditor::barcodeBox(int index) const
{
    // Entry 0 has its box in the form while it is alone and in a card once there are more. Null
    // means that the index has no card, so callers must test the result.
    if (index > 0 || m_entries.size() > 1) {
        const QList<TextInput *> inputs = cardInputs(index);
        return inputs.size() > 1 ? inputs.at(1) : nullptr;
    }
    return m_barcode;
}

QWidget *ProductEditor::barcodeEdit(int index) const
{
    // The same choice as in barcodeBox, but it returns the inner line edit, which is what setError
    // gives the focus to.
    if (index > 0 || m_entries.size() > 1) {
        const QList<TextInput *> inputs = cardInputs(index);
        return inputs.size() > 1 ? inputs.at(1)->lineEdit() : nullptr;
    }
    return m_barcode->lineEdit();
}

void ProductEditor::onEnter()
{
    if (m_context.owner())
        save();
}

void ProductEditor::save()
{
    // The role is tested here too, as the method does not depend on being reached through the
    // owner's button.
    if (m_busy || !m_context.owner())
        return;
    setError(QString());
    if (m_title->text().trimmed().isEmpty()) {
        setError(texts::product::titleRequired(), m_title->lineEdit());
        return;
    }
    // Codes are compared trimmed, so "123" and " 123" count as the same, and the later one gets
    // the focus. Blank codes are passed over, so several variants may go without. This covers the
    // form itself; checkAndSave asks the database.
    QSet<QString> seen;
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString code = m_entries.at(i).barcode.trimmed();
        if (code.isEmpty())
            continue;
        if (seen.contains(code)) {
            setError(texts::product::duplicateBarcode(), barcodeEdit(i));
            return;
        }
        seen.insert(code);
    }
    if (quantityLimit::exceeded(m_minStock->text())) {
        setError(texts::scanGuard::qtyTooLarge(), m_minStock->lineEdit());
        return;
    }
    // The opening stock matters for a new product only. For a stored one its box is hidden and its
    // text is not read.
    if (isNew() && quantityLimit::exceeded(m_opening->text())) {
        setError(texts::scanGuard::qtyTooLarge(), m_opening->lineEdit());
        return;
    }

    ProductRecord record;
    record.id = m_productId.value_or(0);
    record.title = m_title->text();
    record.author = m_author->text();
    record.publisher = m_publisher->text();
    record.category_id = m_categoryId;
    record.unit = m_unitCode;
    record.min_stock = parseQty(m_minStock->text()).value_or(0);
    // Not-a-number and infinity pass through value_or, so they are turned into 0 separately.
    if (!std::isfinite(record.min_stock))
        record.min_stock = 0;
    // The variants keep the order of the entries. checkAndSave relies on this when it turns the
    // position of a taken barcode into the box to focus. Id 0 goes along as the mark of a new
    // variant, and a price that cannot be read becomes 0.
    for (const Entry &e : m_entries) {
        record.variants.append({ e.id, e.name, e.sku, e.barcode, parseMoney(e.purchase).value_or(0),
            parseMoney(e.sale).value_or(0) });
    }
    record.custom = m_custom;
    double opening = 0;
    if (isNew()) {
        opening = parseQty(m_opening->text()).value_or(0);
        if (!std::isfinite(opening))
            opening = 0;
    }
    // The opening stock is valued at the purchase price of the first entry.
    const qint64 openingPrice = parseMoney(m_entries.first().purchase).value_or(0);
    checkTexts(record, opening, openingPrice);
}

void ProductEditor::checkTexts(ProductRecord record, double opening, qint64 openingPrice)
{
    const QList<LongText> longOnes = longTexts(record, m_stored, m_fields);
    QStringList storedLabels;
    for (const LongText &t : longOnes) {
        // A text that is too long and does not count as stored stops the save at once, and the
        // user shortens it. The stored ones are collected, so that one question can name them
        // together.
        if (!t.stored) {
            setError(t.label + QStringLiteral(": ") + texts::forms::textTooLong(t.length));
            return;
        }
        storedLabels.append(t.label);
    }
    if (storedLabels.isEmpty()) {
        checkAndSave(record, opening, openingPrice);
        return;
    }
    // Stored before texts had a limit: cut only when the user agrees, and say what goes.
    m_busy = true;
    confirm(this, texts::forms::cutQuestion(storedLabels.join(QStringLiteral("», «"))),
        [this, record, opening, openingPrice](bool yes) mutable {
            m_busy = false;
            if (!yes)
                return;
            // Cuts the captured copy, which is why the lambda is mutable. The boxes of the form
            // are not changed here.
            cutLongTexts(record);
            checkAndSave(record, opening, openingPrice);
        });
}

void ProductEditor::checkAndSave(const ProductRecord &record, double opening, qint64 openingPrice)
{
    m_busy = true;
    struct Check {
        qint64 id;
        QString barcode;
    };
    QList<Check> checks;
    for (const VariantRecord &v : record.variants)
        checks.append({ v.id, v.barcode });
    m_context.storage->run(
        this,
        [checks](Database &db) {
            // Gives the position of the first code that is taken, or -1 if there is none. Asking
            // before the save lets the editor name the code and focus its box, where a failed save
            // could show just a general message.
            for (int i = 0; i < checks.size(); ++i) {
                if (isBarcodeTaken(db, checks.at(i).barcode, checks.at(i).id))
                    return i;
            }
            return -1;
        },
        [this, checks, record, opening, openingPrice](int taken) {
            if (taken >= 0) {
                m_busy = false;
                setError(texts::product::duplicateBarcode() + QStringLiteral(": ") + checks.at(taken).barcode,
                    barcodeEdit(taken));
                return;
            }
            // m_busy stays set on this path. The callbacks of runSave release it, whether the save
            // succeeds or fails.
            runSave(record, opening, openingPrice);
        },
        [this](const QString &message) {
            m_busy = false;
            notify(this, texts::errors::productNotSaved(message), NotifyLevel::Error);
        });
}

void ProductEditor::runSave(const ProductRecord &record, double opening, qint64 openingPrice)
{
    // Kept aside for the message afterwards, since the title box can be edited while the job runs.
    const QString title = record.title;
    // The opening stock goes with the product in one document: never a product without it.
    m_context.storage->run(
        this,
        [record, opening, openingPrice](
            Database &db) { return saveProductWithOpening(db, record, opening, openingPrice); },
        [this, title](qint64 id) { saveDone(id, title); },
        [this](const QString &message) {
            m_busy = false;
            notify(this, texts::errors::productNotSaved(message), NotifyLevel::Error);
        });
}

void ProductEditor::saveDone(qint64 productId, const QString &title)
{
    Q_UNUSED(productId);
    m_busy = false;
    // A new product is finished once it is stored, so the editor asks to be closed. A stored one
    // stays open and is loaded again, which is how variants added in this session get their ids.
    if (isNew()) {
        notify(this, texts::product::created() + QStringLiteral(": ") + title, NotifyLevel::Info);
        Q_EMIT saved();
        Q_EMIT closeRequested();
        return;
    }
    notify(this, texts::product::saved(), NotifyLevel::Info);
    Q_EMIT saved();
    ++m_generation;
    // Busy until the stored entries are back, so a second save cannot store a new variant again; a
    // reload that fails ends it as well, with its toast, so that the editor stays usable.
    m_busy = true;
    m_reloading = true;
    loadProduct();
    loadMovements();
}

void ProductEditor::archive()
{
    if (m_busy || !m_context.owner() || !m_productId)
        return;
    // Shared with the save, so neither can start while the other is running.
    m_busy = true;
    const qint64 id = *m_productId;
    m_context.storage->run(
        this, [id](Database &db) { archiveProduct(db, id); },
        [this] {
            // Released before the signals, so their receivers find the editor idle. saved goes out
            // as after an ordinary save, and the request to close follows it.
            m_busy = false;
            Q_EMIT saved();
            Q_EMIT closeRequested();
        },
        [this](const QString &message) {
            m_busy = false;
            notify(this, texts::errors::productNotArchived(message), NotifyLevel::Error);
        });
}
