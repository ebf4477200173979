/*
 * Shows the stock list with its search, filters and low stock chip, and opens the product editor
 * or the receipt drawer over it. A changed search, filter or chip is kept in a member, and
 * loadList() copies these into a filter for a storage job whose sorted rows return through
 * applyRows(). The overlays follow the address: buttons and row clicks only navigate, and
 * applyRoute() opens or closes what the query asks for. Loading waits for the first show, and
 * applyRoute() does nothing until then. Writes made in the overlays come back through
 * reloadAfterWrite().
 */
#include "gui/catalogue/stock_page.h"

#include "core/base/texts.h"
#include "core/printing/label_items.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/label_queries.h"
#include "core/storage/stock_snapshot.h"
#include "gui/catalogue/demo_offer.h"
#include "gui/catalogue/product_editor.h"
#include "gui/catalogue/stock_collation.h"
#include "gui/catalogue/stock_table_delegate.h"
#include "gui/catalogue/stock_table_model.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/chip.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/display/toolbar.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/dialog_layer.h"
#include "gui/kit/popups/overlay.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/printing/label_print_dialog.h"
#include "gui/receipt/receipt_drawer.h"
#include "gui/scanning/scan_listener.h"
#include "gui/shell/router.h"
#include "gui/shell/shortcut_prefix.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextEdit>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

constexpr int kSelectWidth = 220;
constexpr int kTallRow = 56; // a title with its category under it

// Walks from the widget up through its parents, so that focus on an inner part, such as the
// viewport of a text edit, counts as the control itself. Null gives false.
bool isTypingTarget(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<SelectInput *>(w))
            return true;
    }
    return false;
}

// The text of the option with an empty value, which stands for no filter in both selects.
QString filterAllLabel(const QString &label)
{
    return label + QStringLiteral(": ") + texts::common::all().toLower();
}

} // namespace

StockPage::StockPage(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("stockPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The order matters: buildMarkTip() puts its anchor in the table's viewport and listens to its
    // selection model, both made by buildListCard(), and the refresh calls below touch widgets
    // from all the builders.
    buildHead(layout);
    buildToolbar(layout);
    buildFilterRow(layout);
    buildListCard(layout);
    buildMarkTip();

    m_scanListener = new ScanListener(this);
    connect(m_scanListener, &ScanListener::codeScanned, this, &StockPage::handleScannedCode);

    connect(m_context.router, &Router::routeChanged, this, &StockPage::applyRoute);
    // Written straight to the member instead of through setLowOnly(), which would start a load
    // before the page has been shown.
    m_lowOnly = m_context.router->queryValue(QStringLiteral("low")) == QLatin1String("1");
    refreshHead();
    refreshFilters();
    refreshCard();

    // "/" and Ctrl+N work wherever the focus is in the window, so the page sees keys first.
    qApp->installEventFilter(this);
}

void StockPage::buildHead(QVBoxLayout *layout)
{
    m_head = new PageHead(texts::nav::stock(), this);
    m_lowChip = new Chip(QString(), m_head);
    m_lowChip->setObjectName(QStringLiteral("lowChip"));
    // Stays hidden until refreshHead() has a count above zero.
    m_lowChip->hide();
    connect(m_lowChip, &QAbstractButton::clicked, this, [this] { setLowOnly(!m_lowOnly); });
    m_head->addWidget(m_lowChip);
    m_head->addStretch();
    // A cashier gets neither button. applyRoute() and keyPress() check for the owner again,
    // because an address or Ctrl+N does not pass through these buttons.
    if (m_context.owner()) {
        m_receiptButton = new Button(Button::Variant::Secondary, texts::receipt::open(), m_head);
        m_receiptButton->setObjectName(QStringLiteral("receiptButton"));
        m_receiptButton->setIconName(QStringLiteral("package-plus"));
        m_receiptButton->setProperty("tour", QStringLiteral("receipt"));
        connect(m_receiptButton, &QPushButton::clicked, this, [this] {
            // Only the address changes here; the drawer is opened by applyRoute() when the route
            // change comes back.
            navigateWith({ { QStringLiteral("receipt"), QStringLiteral("1") } });
        });
        m_head->addWidget(m_receiptButton);
        m_newButton = new Button(Button::Variant::Primary, texts::stock::newProduct(), m_head);
        m_newButton->setObjectName(QStringLiteral("newProductButton"));
        m_newButton->setIconName(QStringLiteral("plus"));
        m_newButton->setKeyHint({ shortcutPrefix(), QStringLiteral("N") });
        m_newButton->setProperty("tour", QStringLiteral("add-product"));
        connect(m_newButton, &QPushButton::clicked, this, [this] { openNewProduct(); });
        m_head->addWidget(m_newButton);
    }
    layout->addWidget(m_head);
}

void StockPage::buildToolbar(QVBoxLayout *layout)
{
    auto *toolbar = new Toolbar(this);
    m_search = new TextInput(toolbar);
    m_search->setObjectName(QStringLiteral("stockSearch"));
    m_search->setLeadingIcon(QStringLiteral("search"));
    m_search->setTrailingKeyHint(QStringLiteral("/"));
    m_search->setPlaceholderText(texts::stock::searchHint());
    m_search->setAccessibleName(texts::common::search());
    pageFocus::markMainInput(m_search->lineEdit());
    m_search->lineEdit()->setAccessibleName(texts::common::search());
    m_search->setProperty("tour", QStringLiteral("search"));
    // Needed for the Down key, which eventFilter() turns into a step from the search box to the
    // table.
    m_search->lineEdit()->installEventFilter(this);
    connect(m_search, &TextInput::textChanged, this, [this](const QString &text) {
        // A signal that repeats the text already searched for starts no new load.
        if (text == m_searchText)
            return;
        m_searchText = text;
        loadList();
    });
    toolbar->addWidget(m_search, true);
    m_filtersButton = new Button(Button::Variant::Secondary, texts::stock::filters(), toolbar);
    m_filtersButton->setObjectName(QStringLiteral("filtersButton"));
    m_filtersButton->setIconName(QStringLiteral("sliders-horizontal"));
    m_filtersButton->setProperty("tour", QStringLiteral("filters"));
    connect(m_filtersButton, &QPushButton::clicked, this, [this] {
        // Closing the row only hides it: the chosen category and author stay in force, and the
        // button goes on showing their number.
        m_filterRowOpen = !m_filterRowOpen;
        refreshFilters();
    });
    toolbar->addWidget(m_filtersButton);
    m_labelsButton = new Button(Button::Variant::Secondary, texts::labels::print(), toolbar);
    m_labelsButton->setObjectName(QStringLiteral("stockLabels"));
    m_labelsButton->setIconName(QStringLiteral("scan-barcode"));
    connect(m_labelsButton, &QPushButton::clicked, this, &StockPage::printSelectedLabels);
    toolbar->addWidget(m_labelsButton);
    layout->addWidget(toolbar);
}

void StockPage::buildFilterRow(QVBoxLayout *layout)
{
    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("filterRow"));
    auto *filterLayout = new QHBoxLayout(m_filterRow);
    filterLayout->setContentsMargins(0, 0, 0, Theme::gap);
    filterLayout->setSpacing(Theme::gapSm);
    m_categorySelect = new SelectInput(m_filterRow);
    m_categorySelect->setObjectName(QStringLiteral("categoryFilter"));
    m_categorySelect->setAccessibleName(texts::product::category());
    m_categorySelect->setFixedWidth(kSelectWidth);
    // The only option until loadChoices() brings the categories.
    m_categorySelect->setOptions({ { QString(), filterAllLabel(texts::product::category()) } });
    connect(m_categorySelect, &SelectInput::valueChanged, this, [this](const QString &value) {
        // The option for all has an empty value, which toLongLong() turns into 0, meaning no
        // category; a value of "12" gives 12.
        m_categoryId = value.toLongLong();
        refreshFilters();
        loadList();
    });
    m_authorSelect = new SelectInput(m_filterRow);
    m_authorSelect->setObjectName(QStringLiteral("authorFilter"));
    m_authorSelect->setAccessibleName(texts::product::author());
    m_authorSelect->setFixedWidth(kSelectWidth);
    m_authorSelect->setOptions({ { QString(), filterAllLabel(texts::product::author()) } });
    connect(m_authorSelect, &SelectInput::valueChanged, this, [this](const QString &value) {
        // An author has no id, so the name itself is the value, and an empty one means no author
        // filter.
        m_author = value;
        refreshFilters();
        loadList();
    });
    filterLayout->addWidget(m_categorySelect);
    filterLayout->addWidget(m_authorSelect);
    filterLayout->addStretch(1);
    m_filterRow->hide();
    layout->addWidget(m_filterRow);
}

void StockPage::buildListCard(QVBoxLayout *layout)
{
    // The list card: the table scrolls inside it under its header.
    m_listCard = new Card(false, this);
    m_listCard->setObjectName(QStringLiteral("stockListCard"));
    m_listCard->setProperty("tour", QStringLiteral("list"));
    auto *stackHolder = new QWidget(m_listCard);
    // The table and the empty state share one place, and refreshCard() decides which of them is on
    // top.
    m_cardStack = new QStackedLayout(stackHolder);
    buildTable(stackHolder);
    m_cardStack->addWidget(m_table);
    m_empty = new EmptyState(QStringLiteral("book-open"), QString(), 40, stackHolder);
    m_empty->setObjectName(QStringLiteral("stockEmpty"));
    m_cardStack->addWidget(m_empty);
    // For a cashier there is no offer, so refreshCard() has to test the pointer before using it.
    if (m_context.owner()) {
        m_demoOffer = new DemoOffer(m_context.storage, m_context.session.userId(), m_empty);
        m_demoOffer->hide();
        m_empty->addWidget(m_demoOffer);
        connect(m_demoOffer, &DemoOffer::availabilityChanged, this, &StockPage::refreshCard);
        connect(m_demoOffer, &DemoOffer::filled, this, &StockPage::reloadAfterWrite);
    }
    m_listCard->addWidget(stackHolder, 1);
    layout->addWidget(m_listCard, 1);
}

void StockPage::buildTable(QWidget *stackHolder)
{
    m_table = new DataTable(stackHolder);
    m_table->setObjectName(QStringLiteral("stockTable"));
    // Shared by the model and the list jobs. Each job holds its own reference, so the collation
    // outlives the page if a job is still running when the page goes.
    m_collation = std::make_shared<StockCollation>();
    m_model = new StockTableModel(this, m_collation);
    m_table->setModel(m_model);
    // Several rows at once (Ctrl and Shift with the mouse) for their price labels.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setItemDelegate(new StockTableDelegate(m_table));
    m_table->setClickable(true);
    m_table->setNumberColumns({ StockTableModel::Price, StockTableModel::Qty });
    m_table->setAccessibleName(texts::nav::stock());
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    // The title takes whatever the fixed columns leave. They need 220 + 140 + 150 = 510 pixels, so
    // a viewport 1200 wide gives the title 690.
    header->setSectionResizeMode(StockTableModel::Title, QHeaderView::Stretch);
    header->setSectionResizeMode(StockTableModel::Author, QHeaderView::Fixed);
    header->setSectionResizeMode(StockTableModel::Price, QHeaderView::Fixed);
    header->setSectionResizeMode(StockTableModel::Qty, QHeaderView::Fixed);
    m_table->setColumnWidth(StockTableModel::Author, 220);
    m_table->setColumnWidth(StockTableModel::Price, 140);
    m_table->setColumnWidth(StockTableModel::Qty, 150);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setCursor(Qt::PointingHandCursor);
    // Goes to the model without passing through loadList(), which reads the model's column and
    // order at its start, so later loads arrive in the order then in force.
    connect(header, &QHeaderView::sectionClicked, m_model, &StockTableModel::toggleSort);
    connect(m_table, &DataTable::rowClicked, this, &StockPage::openRow);
    // The viewport receives the mouse events and the table the focus events, so the mark's tooltip
    // needs the filter on both.
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
}

// The low mark is part of a cell and no widget of its own, so a tooltip cannot be attached to it.
// An empty widget is laid over the mark instead and carries the tooltip.
void StockPage::buildMarkTip()
{
    m_markAnchor = new QWidget(m_table->viewport());
    m_markAnchor->setObjectName(QStringLiteral("lowMarkAnchor"));
    // The anchor lies on top of the viewport; without this it would take the mouse moves and
    // clicks meant for the row below.
    m_markAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_markAnchor->setFocusPolicy(Qt::NoFocus);
    m_markAnchor->setGeometry(0, 0, 0, 0);
    Tooltip::attach(m_markAnchor, QString());
    // The anchor lets the mouse through and gets no hover of its own, so the page times the usual
    // tooltip delay itself.
    m_tipDelay.setSingleShot(true);
    m_tipDelay.setInterval(Tooltip::delayMs);
    connect(&m_tipDelay, &QTimer::timeout, this, [this] {
        // The rows may have been replaced during the delay, which leaves the persistent index
        // invalid.
        if (m_tipIndex.isValid())
            showMarkTip(m_tipIndex);
    });
    // Has to come after setModel(), which gives the view a new selection model. This is the
    // keyboard's way to the hint: moving to a low quantity shows it with no delay. The focus test
    // keeps a current row restored by a reload from raising a tooltip while the user is typing
    // elsewhere.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (m_table->hasFocus() && current.column() == StockTableModel::Qty
                && !current.data(StockTableModel::LowHintRole).toString().isEmpty())
                showMarkTip(current);
            else
                hideMarkTip();
        });
}

// Overlays still open go with the page; deleting a null pointer does nothing, so either may be
// absent.
StockPage::~StockPage()
{
    delete m_editor;
    delete m_receiptDrawer;
}

ProductEditor *StockPage::editor() const
{
    return m_editor;
}

void StockPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Set before applyRoute(), which returns at once while it is false. That call also catches up
    // with an address that came in before the page was shown; later shows load nothing.
    m_shownOnce = true;
    reloadAll();
    applyRoute();
}

// Loading -------------------------------------------------------------------------------------------

void StockPage::reloadAll()
{
    // The list first: it is what the user waits for, and once the storage thread has read it the low
    // count is counted from the rows it keeps instead of by a statement of its own.
    loadList();
    loadLowCount();
    loadChoices();
}

void StockPage::reloadAfterWrite()
{
    ++m_generation;
    reloadAll();
}

void StockPage::loadList()
{
    // The filter is a copy made now, so the job on the storage thread does not read the page's
    // members while the user changes them.
    StockFilter filter;
    filter.search = m_searchText;
    filter.categoryId = m_categoryId;
    filter.author = m_author;
    filter.lowOnly = m_lowOnly;
    // The rows are put in the table's order before they leave the storage thread: with a whole
    // catalogue that is what the window would otherwise be kept waiting for. When the whole list
    // has to be read first, its first rows are shown while the rest is; only until a whole list is
    // on screen, since after that they would be a step back (and would make the shared collation
    // forget the places of the texts on screen).
    using Listing = StockTableModel::Listing;
    m_context.storage->runStaged<Listing>(
        this, m_listTicket,
        [filter, collation = m_collation, column = m_model->sortColumn(), order = m_model->sortOrder(),
            wantFirst = !m_loaded](Database &db, const std::function<void(Listing)> &early) {
            // Puts the early rows through the same preparation as the whole list, so they appear
            // in the order the user has chosen.
            auto first = [&](StockSelection rows) {
                early(StockTableModel::prepare(std::move(rows), column, order, *collation));
            };
            // An empty function tells selectStock() that no early rows are wanted.
            return StockTableModel::prepare(
                selectStock(db, filter, wantFirst ? std::function<void(StockSelection)>(first) : nullptr),
                column, order, *collation);
        },
        [this](Listing listing) { applyFirstRows(std::move(listing)); },
        [this](Listing listing) { applyRows(std::move(listing)); },
        [this](const QString &message) {
            // A failed load leaves the rows on screen and m_loaded as they were, so a first load
            // that fails does not pass for an empty catalogue.
            notify(this, texts::errors::stockNotLoaded(message), NotifyLevel::Error);
        });
}

void StockPage::loadLowCount()
{
    // The count takes no filter, so the chip's number does not depend on the search, category or
    // author in force.
    m_context.storage->run(
        this, m_lowTicket, [](Database &db) { return countLowStock(db); },
        [this](qint64 count) {
            m_lowCount = count;
            refreshHead();
        },
        [this](const QString &message) {
            notify(this, texts::errors::lowCountNotLoaded(message), NotifyLevel::Error);
        });
}

void StockPage::loadChoices()
{
    // Both lists are read in one job, so the two selects are filled together, and a failure leaves
    // both as they were.
    struct Choices {
        QList<CategoryRow> categories;
        QStringList authors;
    };
    m_context.storage->run(
        this, m_choicesTicket,
        [](Database &db) {
            return Choices { listCategories(db), listAuthors(db) };
        },
        [this](const Choices &choices) {
            QList<SelectOption> categories { { QString(), filterAllLabel(texts::product::category()) } };
            for (const CategoryRow &c : choices.categories)
                categories.append({ QString::number(c.id), c.name });
            m_categorySelect->setOptions(categories);
            // The options have just been replaced, so the choice in force is set again; a category
            // of 0 goes back to the empty value, the option for all.
            m_categorySelect->setValue(m_categoryId ? QString::number(m_categoryId) : QString());
            QList<SelectOption> authors { { QString(), filterAllLabel(texts::product::author()) } };
            for (const QString &a : choices.authors)
                authors.append({ a, a });
            m_authorSelect->setOptions(authors);
            m_authorSelect->setValue(m_author);
        },
        [this](const QString &message) {
            notify(this, texts::errors::choicesNotLoaded(message), NotifyLevel::Error);
        });
}

void StockPage::applyFirstRows(StockTableModel::Listing listing)
{
    // Early rows were asked for when the load began. If a whole list has come in since, a part of
    // one must not replace it.
    if (m_loaded)
        return;
    m_model->setListing(std::move(listing));
    m_table->verticalHeader()->setDefaultSectionSize(
        m_model->hasCategories() ? kTallRow : DataTable::rowHeight);
    // m_loaded is still false here, so if no rows are in yet the table stays up instead of the
    // empty state.
    refreshCard();
    Q_EMIT firstRowsApplied();
}

void StockPage::applyRows(StockTableModel::Listing listing)
{
    // Keep the keyboard's place by variant across a reload.
    const QModelIndex current = m_table->currentIndex();
    // Read before the new listing goes in, because the old index says nothing about the new rows.
    // With variant 17 on row 5 before and on row 8 after, the current cell moves to row 8 in the
    // same column.
    const qint64 currentVariant
        = current.isValid() ? current.data(StockTableModel::VariantIdRole).toLongLong() : 0;
    const int currentColumn = current.isValid() ? current.column() : 0;
    // The anchor and the tooltip belong to a row of the old list.
    hideMarkTip();
    m_model->setListing(std::move(listing));
    m_table->verticalHeader()->setDefaultSectionSize(
        m_model->hasCategories() ? kTallRow : DataTable::rowHeight);
    // Has to be set before refreshCard(), which shows the empty state only once a whole list has
    // arrived.
    m_loaded = true;
    if (currentVariant) {
        // A variant that the new list does not hold gives a negative row, and no current cell is
        // set.
        if (const int row = m_model->rowOfVariant(currentVariant); row >= 0)
            m_table->setCurrentIndex(m_model->index(row, currentColumn));
    }
    refreshCard();
    Q_EMIT rowsApplied();
}

// Address -------------------------------------------------------------------------------------------

void StockPage::applyRoute()
{
    Router *router = m_context.router;
    // On another page's address the overlays are left as they are.
    if (router->path() != QLatin1String("/stock") || !m_shownOnce)
        return;
    // The address can switch the chip on but not off. Opening a product replaces the whole query,
    // and a missing "low" must not widen the list behind the editor.
    if (router->queryValue(QStringLiteral("low")) == QLatin1String("1") && !m_lowOnly)
        setLowOnly(true);

    bool ok = false;
    // An id of 0 stands for no product: p=42 gives 42, while p=abc, p=-3 or no p at all gives 0.
    const qint64 p = router->queryValue(QStringLiteral("p")).toLongLong(&ok);
    const qint64 productId = ok && p > 0 ? p : 0;
    // Creating a product and taking in a delivery are the owner's; a cashier's address cannot ask for them.
    const bool owner = m_context.owner();
    // At most one overlay is asked for, a product before a new product before a receipt, so p=5
    // together with new=1 opens product 5.
    const bool isNew = owner && !productId && router->queryValue(QStringLiteral("new")) == QLatin1String("1");
    const bool receipt = owner && !productId && !isNew
        && router->queryValue(QStringLiteral("receipt")) == QLatin1String("1");
    const QString barcode = isNew ? router->queryValue(QStringLiteral("barcode")) : QString();

    m_model->setHighlightedProduct(productId);

    if (productId || isNew) {
        // An editor that already shows what the address asks for is kept, along with what was
        // typed in it. The barcode counts only for a new product: going from new=1 with one
        // barcode to new=1 with another makes a fresh editor.
        const bool same
            = m_editor && m_editorProductId == productId && (productId || m_editorBarcode == barcode);
        if (!same) {
            closeEditor();
            m_editorProductId = productId;
            m_editorBarcode = barcode;
            m_editor = new ProductEditor(
                m_context, productId ? std::optional<qint64>(productId) : std::nullopt, barcode, this);
            // Closing goes by way of the address: clearParams() drops the query, and applyRoute()
            // then closes the editor.
            connect(m_editor, &Overlay::closeRequested, this, &StockPage::clearParams);
            connect(m_editor, &ProductEditor::saved, this, &StockPage::reloadAfterWrite);
            connect(m_editor, &ProductEditor::openProductRequested, this, &StockPage::openProduct);
            m_editor->open();
        }
    } else {
        closeEditor();
    }
    if (receipt) {
        // A route change that still asks for the receipt keeps the open drawer and its entries.
        if (!m_receiptDrawer)
            openReceiptDrawer();
    } else {
        closeReceiptDrawer();
    }
}

// Replaces the whole query, so parameters not passed here are dropped; an empty list leads to
// plain /stock.
void StockPage::navigateWith(const QList<std::pair<QString, QString>> &params)
{
    QUrlQuery query;
    // Values are encoded before they go in, since a raw "&" would split the query: "12&3" becomes
    // "12%263". The encoded text is pure ASCII, so Latin-1 loses nothing.
    for (const auto &[key, value] : params)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    const QString q = query.toString(QUrl::FullyEncoded);
    m_context.router->navigate(q.isEmpty() ? QStringLiteral("/stock") : QStringLiteral("/stock?") + q);
}

void StockPage::openProduct(qint64 productId)
{
    navigateWith({ { QStringLiteral("p"), QString::number(productId) } });
}

void StockPage::openNewProduct(const QString &barcode)
{
    QList<std::pair<QString, QString>> params { { QStringLiteral("new"), QStringLiteral("1") } };
    // A scan that found nothing passes its code along, giving new=1&barcode=123; the button and
    // Ctrl+N pass none.
    if (!barcode.isEmpty())
        params.append({ QStringLiteral("barcode"), barcode });
    navigateWith(params);
}

void StockPage::clearParams()
{
    navigateWith({});
}

void StockPage::closeEditor()
{
    if (!m_editor)
        return;
    ProductEditor *editor = m_editor;
    // Cleared before hiding, so that anything hiding sets off finds no editor here. Deletion is
    // deferred because this can run inside the editor's own close signal, by way of the address.
    m_editor = nullptr;
    editor->hide();
    editor->deleteLater();
}

void StockPage::closeReceiptDrawer()
{
    if (!m_receiptDrawer)
        return;
    QWidget *drawer = m_receiptDrawer;
    // The same order as in closeEditor(), for the same reasons.
    m_receiptDrawer = nullptr;
    drawer->hide();
    drawer->deleteLater();
}

void StockPage::openReceiptDrawer()
{
    auto *drawer = new ReceiptDrawer(m_context.storage, this, m_context.session.user.id);
    // Stored before open(), so that a route change during opening finds the drawer and does not
    // make a second one.
    m_receiptDrawer = drawer;
    connect(drawer, &Overlay::closeRequested, this, &StockPage::clearParams);
    // A posted delivery changes the stock the list shows.
    connect(drawer, &ReceiptDrawer::posted, this, &StockPage::reloadAfterWrite);
    connect(drawer, &ReceiptDrawer::labelsRequested, this, &StockPage::printReceiptLabels);
    drawer->open();
}

void StockPage::printSelectedLabels()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // With no row selected, the row that holds the keyboard's place is taken.
    if (rows.isEmpty() && m_table->currentIndex().isValid())
        rows.append(m_table->currentIndex().row());
    // Selected rows come in no promised order; sorting prints the labels as the list reads, so
    // rows picked as 7, 2, 5 come out as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    QList<LabelItem> items;
    for (int row : std::as_const(rows))
        items.append(labelItemFor(m_model->rowAt(row)));
    openLabelPrint(m_context, items, this);
}

void StockPage::printReceiptLabels(qint64 receiptId)
{
    // The items are read from the database by receipt and not from the table, where the search or
    // a filter may be hiding some of the delivered products.
    m_context.storage->run(
        this, [receiptId](Database &db) { return receiptLabelItems(db, receiptId); },
        [this](const QList<LabelItem> &items) { openLabelPrint(m_context, items, this); },
        [this](
            const QString &message) { notify(this, texts::labels::notLoaded(message), NotifyLevel::Error); });
}

// State ---------------------------------------------------------------------------------------------

void StockPage::setLowOnly(bool on)
{
    // Without this, setting the state it already has would load the list again.
    if (on == m_lowOnly)
        return;
    m_lowOnly = on;
    refreshHead();
    loadList();
}

void StockPage::refreshHead()
{
    m_lowChip->setText(texts::stock::lowChip(m_lowCount));
    m_lowChip->setOn(m_lowOnly);
    m_lowChip->setVisible(m_lowCount > 0);
}

void StockPage::refreshFilters()
{
    // A category and an author together make 2, and the button then reads its label followed by "
    // · 2".
    const int active = (m_categoryId ? 1 : 0) + (m_author.isEmpty() ? 0 : 1);
    m_filtersButton->setText(active > 0
            ? texts::stock::filters() + QStringLiteral(" · ") + QString::number(active)
            : texts::stock::filters());
    // Also pressed while the row is closed but a filter is in force, so that a narrowed list can
    // be told from a full one.
    m_filtersButton->setPressed(m_filterRowOpen || active > 0);
    m_filterRow->setVisible(m_filterRowOpen);
    refreshCard();
}

void StockPage::refreshCard()
{
    // Before the first whole list, no rows only means that nothing has arrived yet.
    const bool empty = m_loaded && m_model->rowCount() == 0;
    if (empty) {
        // Tells a search or filter that matches nothing from a catalogue that holds nothing; the
        // text differs, and the demo offer belongs only to the second.
        const bool narrowed = !m_searchText.isEmpty() || m_lowOnly || m_categoryId || !m_author.isEmpty();
        m_empty->setText(narrowed ? texts::common::nothingFound() : texts::stock::empty());
        // An offer that is running stays in view even if it is no longer available.
        if (m_demoOffer)
            m_demoOffer->setVisible(!narrowed && (m_demoOffer->isAvailable() || m_demoOffer->isRunning()));
    }
    m_cardStack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_table);
}

void StockPage::openRow(int row)
{
    // The id is asked for on the first column, whichever cell was clicked; 0 means there is no
    // product to open.
    const qint64 productId = m_model->index(row, 0).data(StockTableModel::ProductIdRole).toLongLong();
    if (productId)
        openProduct(productId);
}

// Scans and keys ------------------------------------------------------------------------------------

void StockPage::handleScannedCode(const QString &code)
{
    m_context.storage->run(
        this, m_scanTicket, [code](Database &db) { return findByBarcode(db, code); },
        [this, code](std::optional<StockRow> row) {
            // A known code opens its product. An unknown one starts a new product for the owner,
            // while for a cashier it lands in the search box, whose change of text loads the list.
            if (row)
                openProduct(row->product_id);
            else if (m_context.owner())
                openNewProduct(code);
            else
                m_search->setText(code);
        },
        [this](const QString &message) {
            notify(this, texts::errors::barcodeNotLooked(message), NotifyLevel::Error);
        });
}

// Runs for events of the whole application, and once more for the widgets that have the filter
// themselves. Returning true stops the event there.
bool StockPage::eventFilter(QObject *watched, QEvent *event)
{
    // The search box gets its filter in buildToolbar(), before the table is built, so events can
    // arrive while there is no table.
    if (!m_table)
        return false;
    if (watched == m_table->viewport()) {
        if (event->type() == QEvent::MouseMove)
            updateMarkTip(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress)
            hideMarkTip();
        // The mouse is only watched here; the table still has to get its clicks and moves.
        return false;
    }
    if (watched == m_table && event->type() == QEvent::FocusOut) {
        hideMarkTip();
        return false;
    }
    if (watched == m_search->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The step down is taken only when the table is on top and has rows; otherwise the key
        // stays with the search box.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && m_model->rowCount() > 0
            && m_cardStack->currentWidget() == m_table) {
            // Focus moves first, because the handler of the current cell's change shows the low
            // hint only when the table has it.
            m_table->setFocus(Qt::TabFocusReason);
            const QModelIndex current = m_table->currentIndex();
            // Goes back to the row the user left, or to the first one if there was none.
            m_table->setCurrentIndex(current.isValid() ? current : m_model->index(0, 0));
            return true;
        }
        // Other keys belong to the box, so a "/" typed there is plain text.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter stays installed while another page is up, so the page must be visible, and
        // the key must be meant for a widget in this window.
        if (widget && widget->window() == window() && isVisible())
            return keyPress(widget, static_cast<QKeyEvent *>(event));
    }
    return false;
}

bool StockPage::keyPress(QWidget *target, QKeyEvent *event)
{
    // The keypad's flag is dropped so that its "/" and keys pressed with it on match like the
    // others.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // The modifiers must match exactly, Ctrl or Meta with or without Shift, so Ctrl+Alt+N is not
    // taken.
    const bool command = mods == Qt::ControlModifier || mods == Qt::MetaModifier
        || mods == (Qt::ControlModifier | Qt::ShiftModifier)
        || mods == (Qt::MetaModifier | Qt::ShiftModifier);
    if (command && event->key() == Qt::Key_N) {
        // The key is left to others instead of being swallowed.
        if (!m_context.owner())
            return false;
        openNewProduct();
        return true;
    }
    // Compared by the text and not the key, because layouts put the slash in different places.
    // Shift is allowed, since some of them need it for the slash.
    if (event->text() == QLatin1String("/")
        && !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        // A key a widget ignores is passed on to its parents, so the target may be a mere
        // container; the focus widget tells where the user really is.
        QWidget *focus = QApplication::focusWidget();
        if (isTypingTarget(focus ? focus : target) || insideDialog(focus ? focus : target))
            return false;
        m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

// The low mark's tooltip ---------------------------------------------------------------------------

void StockPage::updateMarkTip(const QPoint &viewportPos)
{
    const QModelIndex index = m_table->indexAt(viewportPos);
    // The mark is small, so 4 pixels on each side count as part of it: one of 16 by 16 answers
    // over 24 by 24.
    const bool onMark = index.isValid() && index.column() == StockTableModel::Qty
        && !index.data(StockTableModel::LowHintRole).toString().isEmpty()
        && StockTableDelegate::markRect(m_table->visualRect(index), index)
               .adjusted(-4, -4, 4, 4)
               .contains(viewportPos);
    if (!onMark) {
        hideMarkTip();
        return;
    }
    // Moves within the same mark must not start the delay again, or the tooltip would not come
    // while the mouse keeps moving.
    if (m_tipIndex == index)
        return;
    // Comes before the new index is stored, because hiding clears it.
    hideMarkTip();
    m_tipIndex = index;
    m_tipDelay.start();
}

void StockPage::showMarkTip(const QModelIndex &index)
{
    // The keyboard's way here has not set the index yet; with it set, a mouse move over the same
    // mark does not hide and restart the tooltip.
    m_tipIndex = index;
    // Worked out at the moment of showing, since the table may have scrolled during the delay.
    m_markAnchor->setGeometry(StockTableDelegate::markRect(m_table->visualRect(index), index));
    m_markAnchor->show();
    Tooltip *tip = Tooltip::of(m_markAnchor);
    // The anchor serves every row and was given an empty text, so the hint is set anew each time.
    tip->setText(index.data(StockTableModel::LowHintRole).toString());
    tip->showNow();
}

void StockPage::hideMarkTip()
{
    // Stops a tooltip that is still waiting as well as one on screen; with the index cleared,
    // coming back to the same mark starts the delay afresh.
    m_tipDelay.stop();
    m_tipIndex = QPersistentModelIndex();
    if (Tooltip *tip = Tooltip::of(m_markAnchor))
        tip->hideNow();
}
