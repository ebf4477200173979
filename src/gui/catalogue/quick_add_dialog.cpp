/*
 * Collects a title, a price and an optional author for one barcode and saves them as a product.
 * The submit button and Enter in the boxes both lead to submit(), which checks the title, then the
 * price, builds the record with productFor() and gives storage one job that checks the barcode,
 * saves and reads the row back. m_saving goes up before that job is queued and comes down in both
 * of its answers, so a second submit in between does nothing.
 */
#include "gui/catalogue/quick_add_dialog.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/storage.h"
#include "gui/kit/display/chip.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/form_grid.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QuickAddDialog::QuickAddDialog(
    Storage *storage, const QString &barcode, const QString &submitLabel, QWidget *owner)
    : Modal(owner, texts::pos::quickAddTitle())
    , m_storage(storage)
    , m_barcode(barcode)
{
    setObjectName(QStringLiteral("quickAddDialog"));

    QLabel *intro = setBodyText(texts::pos::quickAddText());
    intro->setProperty("tone", QStringLiteral("muted"));
    intro->setFont(Theme::smallFont());

    auto *chipRow = new QWidget(this);
    auto *chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    auto *chip = new Chip(texts::product::barcode() + QStringLiteral(": ") + barcode, chipRow);
    chip->setObjectName(QStringLiteral("quickAddBarcode"));
    chip->setOn(true);
    chip->setStatic(true);
    chipLayout->addWidget(chip);
    chipLayout->addStretch(1);
    addBodyWidget(chipRow);

    auto *grid = new FormGrid(2, this);
    m_title = new TextInput;
    m_title->setObjectName(QStringLiteral("quickAddTitle"));
    Overlay::markAutofocus(m_title);
    m_titleField = new Field(texts::product::title(), m_title);
    grid->addField(m_titleField, 2);
    m_price = new NumberInput(texts::pos::amount());
    m_price->setObjectName(QStringLiteral("quickAddPrice"));
    m_priceField = new Field(texts::product::salePrice(), m_price);
    grid->addField(m_priceField);
    addBodyWidget(grid);

    m_more = new MoreSection(texts::product::more(), false, this);
    m_author = new TextInput;
    m_author->setObjectName(QStringLiteral("quickAddAuthor"));
    m_more->addWidget(new Field(texts::product::author(), m_author));
    addBodyWidget(m_more);

    auto *cancel = new Button(Button::Variant::Secondary, texts::common::cancel());
    cancel->setObjectName(QStringLiteral("quickAddCancel"));
    m_submit = new Button(Button::Variant::Primary, submitLabel);
    m_submit->setObjectName(QStringLiteral("quickAddSubmit"));
    addAction(cancel);
    addAction(m_submit);

    connect(cancel, &QPushButton::clicked, this, &QuickAddDialog::closed);
    connect(this, &Overlay::closeRequested, this, &QuickAddDialog::closed);
    connect(m_submit, &QPushButton::clicked, this, &QuickAddDialog::submit);
    // The list needs a single element type, so the number box is cast to its TextInput base; Enter
    // in any of the three boxes then submits.
    for (TextInput *box : { m_title, static_cast<TextInput *>(m_price), m_author })
        connect(box, &TextInput::returnPressed, this, &QuickAddDialog::submit);
}

// Takes its input as arguments and touches no dialog state. What the form does not ask for gets
// fixed values: the unit, a minimum stock of 0, the default variant name and a purchase price of
// 0.
ProductRecord QuickAddDialog::productFor(
    const QString &barcode, const QString &title, qint64 salePrice, const QString &author)
{
    ProductRecord product;
    product.title = title;
    product.author = author;
    product.unit = QStringLiteral("pcs");
    product.min_stock = 0;
    VariantRecord variant;
    variant.name = texts::product::defaultVariant();
    variant.barcode = barcode;
    variant.purchase_price = 0;
    variant.sale_price = salePrice;
    product.variants.append(variant);
    return product;
}

void QuickAddDialog::submit()
{
    // Enter in a box arrives here even while the button is disabled, so the flag is checked as
    // well. The storage pointer turns null if the storage is destroyed before the dialog.
    if (m_saving || !m_storage)
        return;
    // A title of spaces alone counts as empty.
    if (m_title->text().trimmed().isEmpty()) {
        m_titleField->setError(texts::product::titleRequired());
        m_title->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty box is a price of 0; text that is no number, or a negative price, would be stored as
    // something the owner never typed, so it is sent back instead.
    const std::optional<qint64> price = parseMoney(m_price->text());
    if (!price || *price < 0) {
        m_priceField->setError(texts::pos::priceInvalid());
        m_price->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The price has passed by now, so a message left by an earlier attempt is taken away before
    // the save starts.
    m_priceField->setError(QString());

    // The job works on its own copies of the record and the barcode, so typing on while it runs
    // does not change what gets stored.
    const ProductRecord product = productFor(m_barcode, m_title->text(), *price, m_author->text());
    const QString barcode = m_barcode;
    setSaving(true);
    m_storage->run(
        this,
        [product, barcode](Database &db) -> std::optional<StockRow> {
            // A barcode held by an archived product is invisible to the lookup that sent us here, and
            // the unique column would refuse it with the engine's words; say it plainly instead.
            if (isBarcodeTaken(db, barcode))
                throw AppError(texts::product::duplicateBarcode());
            saveProduct(db, product);
            // Read in the same job, after the save, so that the row carries what the database now
            // holds for the barcode.
            return findByBarcode(db, barcode);
        },
        [this](std::optional<StockRow> row) {
            // Saving ends before done() is announced, and the signal comes last: the receiver may
            // drop the dialog in response, so nothing here uses a member after it.
            setSaving(false);
            if (row)
                Q_EMIT done(*row);
        },
        [this](const QString &message) {
            setSaving(false);
            notify(this, texts::errors::productNotSaved(message), NotifyLevel::Error);
        });
}

void QuickAddDialog::setSaving(bool saving)
{
    // The disabled button stops clicks and the flag stops Enter, so the two have to change
    // together.
    m_saving = saving;
    m_submit->setEnabled(!saving);
}
