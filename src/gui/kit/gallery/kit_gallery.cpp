/*
 * Builds one page that shows the kit's widgets side by side, with sample values and in different
 * states. The constructor sets out a head, two columns and a bottom row, filled by builder methods
 * that either return a widget or add to the layout they are given. Whatever floats stays closed
 * while building: builders append lambdas to m_openers and m_closers, which openFloatingStates and
 * closeFloatingStates run later. Toasts, the confirmation and the drawer have methods of their
 * own. No click handlers are connected to the sample buttons.
 */
#include "gui/kit/gallery/kit_gallery.h"

#include "core/base/texts.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/chip.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/form_grid.h"
#include "gui/kit/display/key_cap.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/display/large_total.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/display/qty_mark.h"
#include "gui/kit/display/tab_panel.h"
#include "gui/kit/display/tabs.h"
#include "gui/kit/display/toolbar.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/date_range_input.h"
#include "gui/kit/inputs/menu_button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/popover_button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/drawer.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/kit/style/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The label has no parent yet. It gets one when row adds it to its layout, so a caption that is
// made must also be placed.
QLabel *caption(const QString &text)
{
    auto *l = new QLabel(text);
    l->setProperty("tone", QStringLiteral("muted"));
    l->setFont(Theme::smallFont());
    return l;
}

// Puts the widgets side by side at their own height, centred on one line, and becomes their parent
// through the layout. The stretch at the end takes the spare width, so they stay packed at the
// left instead of spreading out.
QWidget *row(const QList<QWidget *> &widgets, int spacing = 8)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *x : widgets)
        l->addWidget(x, 0, Qt::AlignVCenter);
    l->addStretch(1);
    return w;
}

// Sets a title above content inside a new card. The content comes in finished, so a builder can
// fill its own widget first and wrap it in the last step.
Card *section(const QString &title, QWidget *content)
{
    auto *card = new Card(true);
    auto *t = new QLabel(title);
    t->setFont(Theme::sectionTitleFont());
    card->addWidget(t);
    card->addWidget(content);
    return card;
}

// The vertical counterpart of row, but without a stretch at the end. Given too much height it
// would share it among its widgets, which is why the constructor aligns both columns to the top.
QWidget *column(const QList<QWidget *> &widgets, int spacing = Theme::gap)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *x : widgets)
        l->addWidget(x);
    return w;
}

// Sets only variant, text and size. Icon, pressed and enabled state are left to the caller,
// because those are what the samples vary.
Button *button(Button::Variant v, const QString &text, Button::Size size = Button::Size::Md)
{
    auto *b = new Button(v, text);
    b->setSize(size);
    return b;
}

} // namespace

KitGallery::KitGallery(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("kitGallery"));
    setProperty("themeRole", QStringLiteral("window"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set;
    // without it a background from the style sheet would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(Theme::gap);

    auto *head = new PageHead(QStringLiteral("Компоненты"));
    auto *chip = new Chip(texts::stock::lowChip(3));
    head->addWidget(chip);
    // Comes after the chip and before the buttons: the chip stays next to the title, and the two
    // buttons added later end up at the right edge.
    head->addStretch();
    auto *receipt = new Button(texts::receipt::open());
    receipt->setIconName(QStringLiteral("package-plus"));
    head->addWidget(receipt);
    auto *add = new Button(Button::Variant::Primary, texts::stock::newProduct());
    add->setIconName(QStringLiteral("plus"));
    add->setKeyHint({ QStringLiteral("Ctrl+N") });
    head->addWidget(add);
    layout->addWidget(head);

    auto *grid = new QHBoxLayout;
    grid->setSpacing(Theme::gap);
    auto *left = column({ buttons(), inputs() });
    auto *right = column({ choices(), containers() });
    // Equal stretch aims at the same width for both columns, and AlignTop keeps the shorter one
    // from being pulled to the height of the taller.
    grid->addWidget(left, 1, Qt::AlignTop);
    grid->addWidget(right, 1, Qt::AlignTop);
    layout->addLayout(grid);
    layout->addWidget(pageElements());
    // Takes the height left over in a tall window, so the content above stays at the top.
    layout->addStretch(1);
}

QWidget *KitGallery::buttons()
{
    auto *c = new QWidget;
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    buttonVariants(l);
    buttonStates(l);

    // The first two chips share one text, so the on state is the only difference between them. The
    // third is on and static at the same time.
    auto *on = new Chip(texts::stock::lowChip(4));
    on->setOn(true);
    auto *off = new Chip(texts::stock::lowChip(4));
    auto *label = new Chip(texts::product::barcode() + QStringLiteral(": 4607001234567"));
    label->setOn(true);
    label->setStatic(true);
    l->addWidget(row({ caption(QStringLiteral("chips")), on, off, label }));
    l->addWidget(row({ caption(QStringLiteral("key caps")), new KeyCap(QStringLiteral("F1")),
        new KeyCap(QStringLiteral("/")), new KeyCap(QStringLiteral("Ctrl+N")) }));
    return section(QStringLiteral("Button, Chip, KeyCap"), c);
}

void KitGallery::buttonVariants(QVBoxLayout *l)
{
    using V = Button::Variant;
    using S = Button::Size;
    // One row for each variant: a caption, three sizes, one button with an icon and one disabled,
    // so 5 variants make 5 rows of 6 widgets. A variant added to the enum appears only after it is
    // listed here.
    const QList<std::pair<V, QString>> variants { { V::Primary, QStringLiteral("primary") },
        { V::Secondary, QStringLiteral("secondary") }, { V::Ghost, QStringLiteral("ghost") },
        { V::Danger, QStringLiteral("danger") }, { V::Link, QStringLiteral("link") } };
    for (const auto &[v, name] : variants) {
        QList<QWidget *> items { caption(name) };
        // One width for the captions makes the first button of each row start at the same place;
        // at their own widths, "link" and "secondary" would shift their rows differently.
        items.first()->setFixedWidth(64);
        for (S s : { S::Sm, S::Md, S::Lg })
            items << button(v, texts::common::save(), s);
        auto *withIcon = button(v, texts::common::add());
        withIcon->setIconName(QStringLiteral("plus"));
        items << withIcon;
        auto *disabled = button(v, texts::common::delete_());
        disabled->setEnabled(false);
        items << disabled;
        l->addWidget(row(items));
    }
}

void KitGallery::buttonStates(QVBoxLayout *l)
{
    using V = Button::Variant;
    using S = Button::Size;
    // An icon-only button has no text for a screen reader to speak, so each of the three gets an
    // accessible name.
    auto *iconSm = button(V::Ghost, QString(), S::Sm);
    iconSm->setIconName(QStringLiteral("x"));
    iconSm->setIconOnly(true);
    iconSm->setAccessibleName(texts::common::delete_());
    auto *iconMd = button(V::Secondary, QString());
    iconMd->setIconName(QStringLiteral("sliders-horizontal"));
    iconMd->setIconOnly(true);
    iconMd->setAccessibleName(texts::stock::filters());
    auto *iconLg = button(V::Danger, QString(), S::Lg);
    iconLg->setIconName(QStringLiteral("archive"));
    iconLg->setIconOnly(true);
    iconLg->setAccessibleName(texts::product::archive());
    Tooltip::attach(iconLg, texts::product::archive());
    // Tooltip::of is asked when the lambda runs, so the tooltip has to be attached by then. The
    // lambda holds a plain pointer, which means the button must still exist whenever the openers
    // or closers run.
    m_openers << [iconLg] { Tooltip::of(iconLg)->showNow(); };
    m_closers << [iconLg] { Tooltip::of(iconLg)->hideNow(); };
    auto *pressed = button(V::Secondary, texts::stock::filters() + QStringLiteral(" · 2"));
    pressed->setIconName(QStringLiteral("sliders-horizontal"));
    pressed->setPressed(true);
    // Pressed, while writeOff beside it is not, so the pair shows a chosen and an unchosen button
    // together.
    auto *receive = button(V::Secondary, texts::product::receive());
    receive->setIconName(QStringLiteral("plus"));
    receive->setPressed(true);
    auto *writeOff = button(V::Secondary, texts::product::writeOff());
    writeOff->setIconName(QStringLiteral("minus"));
    l->addWidget(row(
        { caption(QStringLiteral("icon / pressed")), iconSm, iconMd, iconLg, pressed, receive, writeOff }));
    auto *block = button(V::Primary, texts::pos::complete(), S::Lg);
    block->setBlock(true);
    block->setKeyHint({ QStringLiteral("Ctrl+"), QStringLiteral("Enter") });
    // Added to the layout directly: inside row it would compete with the stretch at the end, while
    // here it is offered the full width of the section.
    l->addWidget(block);
}

QWidget *KitGallery::inputs()
{
    auto *c = new QWidget;
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Theme::gap);

    textInputs(l);
    formGrids(l);

    // One stepper holds a fraction, passed as text with a decimal comma, and the other holds 0.
    auto *stepper = new Stepper;
    stepper->setValue(QStringLiteral("2,5"));
    stepper->setLabel(texts::common::qty());
    auto *stepperZero = new Stepper;
    stepperZero->setValue(QStringLiteral("0"));
    auto *range = new DateRangeInput;
    // Only the first date is given, to show the input with one end filled and the other missing.
    range->setRange(QStringLiteral("2025-03-01"), QString());
    l->addWidget(row({ stepper, stepperZero, range }));
    return section(QStringLiteral("TextInput, NumberInput, Field, FormGrid, Stepper, DateRangeInput"), c);
}

void KitGallery::textInputs(QVBoxLayout *l)
{
    auto *search = new TextInput;
    search->setLeadingIcon(QStringLiteral("search"));
    search->setTrailingKeyHint(QStringLiteral("/"));
    search->setPlaceholderText(texts::stock::searchHint());
    l->addWidget(search);
    auto *scan = new TextInput;
    scan->setSize(TextInput::Size::Lg);
    scan->setLeadingIcon(QStringLiteral("scan-barcode"), 18);
    scan->setPlaceholderText(texts::pos::scanHint());
    auto *more = new Button(Button::Variant::Ghost, QString());
    more->setIconName(QStringLiteral("chevron-down"), 16);
    more->setIconOnly(true);
    more->setSize(Button::Size::Sm);
    more->setAccessibleName(texts::scanner::otherWays());
    // The button is wrapped twice: MenuButton takes it as its trigger, and the text input then
    // takes the MenuButton as its trailing part. Passing more to setTrailing instead would leave
    // the menu out of the field.
    auto *menu = new MenuButton(more);
    menu->addAction(texts::scanner::fromCamera())->setData(QStringLiteral("camera"));
    menu->addAction(texts::scanner::fromImage())->setData(QStringLiteral("image-up"));
    scan->setTrailing(menu);
    l->addWidget(scan);
    m_openers << [menu] { menu->openMenu(); };
    m_closers << [menu] { menu->closeMenu(); };

    auto *small = new TextInput;
    small->setSize(TextInput::Size::Sm);
    small->setText(QStringLiteral("sm"));
    auto *focused = new TextInput;
    focused->setText(QStringLiteral("В фокусе"));
    // openFloatingStates finds the field by this name. Changing it in one place only would leave
    // the field without focus, and no error would tell.
    focused->setObjectName(QStringLiteral("galleryFocused"));
    auto *disabled = new TextInput;
    disabled->setText(QStringLiteral("Недоступно"));
    disabled->setEnabled(false);
    l->addWidget(row({ small, focused, disabled }));
}

void KitGallery::formGrids(QVBoxLayout *l)
{
    auto *grid = new FormGrid(2);
    // The fields differ in what goes with the input: a hint, a preset amount, an error text, or
    // nothing extra.
    auto *title = new Field(texts::product::title(), new TextInput);
    title->setHint(texts::product::skuHint());
    auto *price = new Field(texts::product::salePrice(), new NumberInput(texts::pos::amount()));
    // The cast holds because price was created with a NumberInput just above. With a control of
    // another class it would be undefined behaviour, so the two lines have to change together.
    static_cast<NumberInput *>(price->control())->setText(QStringLiteral("1 250,00"));
    auto *required = new Field(texts::product::title(), new TextInput);
    // Set by hand to hold the error state for display; nothing here ties it to what is typed into
    // the field.
    required->setError(texts::product::titleRequired());
    auto *qty = new Field(texts::product::openingQty(), new NumberInput(texts::units::pcs()));
    grid->addField(title);
    grid->addField(price);
    grid->addField(required);
    grid->addField(qty);
    auto *wide = new Field(texts::common::note(), new TextInput);
    grid->addField(wide, 2);
    l->addWidget(grid);

    auto *three = new FormGrid(3);
    three->addField(new Field(texts::product::barcode(), new TextInput));
    three->addField(new Field(texts::product::sku(), new TextInput));
    three->addField(new Field(texts::product::purchasePrice(), new NumberInput(texts::pos::amount())));
    l->addWidget(three);
}

QWidget *KitGallery::choices()
{
    auto *c = new QWidget;
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Theme::gap);

    selectInputs(l);

    auto *segmented = new SegmentedControl;
    segmented->setOptions({ { QStringLiteral("percent"), texts::pos::percent() },
        { QStringLiteral("amount"), texts::pos::amount() } });
    // Set after the options, so the value names one the control has already been given.
    segmented->setValue(QStringLiteral("percent"));
    auto *kinds = new SegmentedControl;
    // The option for all kinds comes first, with an empty code. The rest are read from
    // texts::history::kinds, so an entry added there shows up here too.
    QList<SegmentOption> kindOptions { { QString(), texts::common::all() } };
    for (const auto &k : texts::history::kinds::entries())
        kindOptions << SegmentOption { k.code, k.text };
    kinds->setOptions(kindOptions);
    kinds->setValue(QStringLiteral("sale"));
    l->addWidget(row({ segmented, kinds }));

    popoverButton(l);
    return section(QStringLiteral("SelectInput, SegmentedControl, PopoverButton, MenuButton"), c);
}

void KitGallery::selectInputs(QVBoxLayout *l)
{
    auto *supplier = new SelectInput;
    supplier->setOptions({ { QString(), texts::receipt::noSupplier() },
        { QStringLiteral("1"), QStringLiteral("Эксмо") }, { QStringLiteral("2"), QStringLiteral("АСТ") },
        { QStringLiteral("3"), QStringLiteral("Азбука (архив)"), true } });
    // The handler ignores its text and calls done at once with "9", which is not among the options
    // above. It stands for a creation that succeeds, yet nothing is stored.
    supplier->setCreateHandler(texts::receipt::newSupplier(),
        [](const QString &, const SelectInput::CreateDone &done) { done(QStringLiteral("9")); });
    auto *category = new SelectInput;
    category->setOptions({ { QStringLiteral("1"), QStringLiteral("Художественная литература") },
        { QStringLiteral("2"), QStringLiteral("Детские книги") } });
    category->setValue(QStringLiteral("1"));
    auto *creating = new SelectInput;
    // The other outcome of creating: done gets nullopt, so the select is told that no new value
    // came of it.
    creating->setCreateHandler(texts::product::newCategory(),
        [](const QString &, const SelectInput::CreateDone &done) { done(std::nullopt); });
    // Has neither options nor a value, which leaves the placeholder as the text to show.
    auto *empty = new SelectInput;
    empty->setPlaceholderText(texts::common::none());
    auto *selects = new FormGrid(2);
    selects->addField(new Field(texts::receipt::supplier(), supplier));
    selects->addField(new Field(texts::product::category(), category));
    selects->addField(new Field(texts::product::newCategory(), creating));
    selects->addField(new Field(texts::product::unit(), empty));
    l->addWidget(selects);
    // One opener serves two selects: it opens the supplier list, then puts the other select into
    // its creating state. The closer below acts on the list alone.
    m_openers << [supplier, creating] {
        supplier->openList();
        creating->startCreate();
    };
    m_closers << [supplier] { supplier->closeList(); };
}

void KitGallery::popoverButton(QVBoxLayout *l)
{
    auto *trigger = new Button(Button::Variant::Ghost, QString(), nullptr);
    trigger->setSize(Button::Size::Sm);
    trigger->setIconName(QStringLiteral("percent"), 15);
    trigger->setIconOnly(true);
    trigger->setAccessibleName(texts::pos::addDiscount());
    // From here on popover is what gets placed on the page, with trigger inside it. The panel's
    // content goes through panelLayout, in the order field, mode, button, and not into the row.
    auto *popover = new PopoverButton(trigger);
    popover->setLabel(texts::pos::lineDiscount());
    popover->setTooltip(texts::pos::lineDiscountHint());
    auto *discount = new NumberInput(texts::pos::percent());
    discount->setText(QStringLiteral("10"));
    popover->panelLayout()->addWidget(new Field(texts::pos::lineDiscount(), discount));
    auto *mode = new SegmentedControl;
    mode->setOptions({ { QStringLiteral("percent"), texts::pos::percent() },
        { QStringLiteral("amount"), texts::pos::amount() } });
    mode->setValue(QStringLiteral("percent"));
    popover->panelLayout()->addWidget(mode);
    auto *remove = new Button(Button::Variant::Danger, texts::pos::removeDiscount(), nullptr);
    remove->setSize(Button::Size::Sm);
    popover->panelLayout()->addWidget(remove);
    l->addWidget(row({ caption(QStringLiteral("PopoverButton")), popover }));
    m_openers << [popover] { popover->setOpen(true); };
    m_closers << [popover] { popover->setOpen(false); };
}

QWidget *KitGallery::containers()
{
    auto *c = new QWidget;
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Theme::gap);

    auto *tabs = new Tabs;
    // Kept because this panel is filled below. As the first tab added it is also active at once,
    // so its rows are what the page shows at the start.
    TabPanel *sales = tabs->addTab(QStringLiteral("sales"), texts::reports::salesByDay());
    tabs->addTab(QStringLiteral("top"), texts::reports::topSellers());
    tabs->addTab(QStringLiteral("value"), texts::reports::stockValue());
    tabs->addTab(QStringLiteral("writeoffs"), texts::reports::writeoffs());
    // A panel made by addTab has no layout, so the caller installs one before adding rows. The
    // other three panels stay empty.
    auto *salesLayout = new QVBoxLayout(sales);
    salesLayout->setContentsMargins(0, 0, 0, 0);
    salesLayout->addWidget(new KeyValueRow(texts::reports::receipts(), QStringLiteral("12")));
    salesLayout->addWidget(new KeyValueRow(texts::reports::revenue(), QStringLiteral("18 400,00 ₽")));
    l->addWidget(tabs);

    // The two sections show both starting states: this one uses the default of defaultOpen, which
    // is false, and the next passes true.
    auto *closed = new MoreSection(texts::product::more());
    closed->addWidget(new Field(texts::product::publisher(), new TextInput));
    auto *open = new MoreSection(texts::receipt::details(), true);
    open->addWidget(new Field(texts::common::note(), new TextInput));
    l->addWidget(closed);
    l->addWidget(open);

    auto *toolbar = new Toolbar;
    auto *search = new TextInput;
    search->setLeadingIcon(QStringLiteral("search"));
    search->setPlaceholderText(texts::common::search());
    // The stretching item. When lines are filled it counts with 160 px or its minimum width,
    // whichever is larger, and then takes what the button and the select leave free on its line.
    toolbar->addWidget(search, true);
    auto *filters = new Button(texts::stock::filters());
    filters->setIconName(QStringLiteral("sliders-horizontal"));
    toolbar->addWidget(filters);
    auto *sel = new SelectInput;
    // Fixes minimum and maximum at once, and the toolbar bounds an item's width by both, so the
    // select keeps 220 whatever its size hint says, as long as the toolbar is that wide.
    sel->setFixedWidth(220);
    sel->setOptions({ { QString(),
        texts::product::category() + QStringLiteral(": ") + texts::common::all().toLower() } });
    toolbar->addWidget(sel);
    l->addWidget(toolbar);
    return section(QStringLiteral("Tabs, MoreSection, Toolbar"), c);
}

QWidget *KitGallery::pageElements()
{
    auto *c = new QWidget;
    auto *l = new QHBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Theme::gap);

    auto *tableCard = new Card(false);
    auto *table = new DataTable;
    // Starts with 0 rows because appendRow adds them below; the 4 columns match the header labels
    // and the cells of each sample row. A Qt view does not own the model set on it, so the table
    // is made its parent to free it.
    auto *model = new QStandardItemModel(0, 4, table);
    model->setHorizontalHeaderLabels({ texts::product::title(), texts::product::author(),
        texts::common::price(), texts::product::stock() });
    // Amounts are ready-made text, with units and currency in the cell, so nothing is formatted or
    // sorted as a number. The third product has no author, which shows a blank cell.
    const QList<QStringList> rows { { QStringLiteral("Мастер и Маргарита"), QStringLiteral("М. Булгаков"),
                                        QStringLiteral("890,00 ₽"), QStringLiteral("12 шт") },
        { QStringLiteral("Война и мир"), QStringLiteral("Л. Толстой"), QStringLiteral("1 450,00 ₽"),
            QStringLiteral("2 шт") },
        { QStringLiteral("Кофе молотый"), QString(), QStringLiteral("1 111,11 ₽"),
            QStringLiteral("0,75 кг") },
        { QStringLiteral("Нос"), QStringLiteral("Н. Гоголь"), QStringLiteral("300,00 ₽"),
            QStringLiteral("0 шт") } };
    for (const QStringList &r : rows) {
        QList<QStandardItem *> items;
        for (const QString &cell : r)
            items << new QStandardItem(cell);
        // The model takes ownership of the items here, so they are not deleted by hand.
        model->appendRow(items);
    }
    // Rows count from 0: row 1 has 2 left and row 3 has 0, coloured with the tokens QtyMark uses
    // for Low and Out. The items exist only after the loop, and reordering the rows means changing
    // these indexes as well.
    model->item(1, 3)->setForeground(Theme::color(Token::Warn));
    model->item(3, 3)->setForeground(Theme::color(Token::Danger));
    table->setModel(model);
    table->setNumberColumns({ 2, 3 });
    table->setClickable(true);
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 130);
    table->setColumnWidth(2, 110);
    // Needs the model in place, since without one there is no row to select.
    table->selectRow(0);
    table->fitHeightToRows();
    tableCard->addWidget(table);
    // The three cards share the width 3 : 2 : 2. With 700 px besides the gaps, the table card gets
    // about 300 and the others 200 each, as far as their minimum widths allow.
    l->addWidget(tableCard, 3, Qt::AlignTop);

    auto *side = new Card(true);
    // The sample sums agree: 2 340 less 234, a tenth, leaves 2 106. They are separate texts and
    // nothing adds them up, so a change to one has to be carried into the others and into the
    // first toast.
    side->addWidget(new KeyValueRow(texts::pos::subtotal(), QStringLiteral("2 340,00 ₽")));
    side->addWidget(new KeyValueRow(texts::pos::discountTotal(), QStringLiteral("−234,00 ₽")));
    side->addWidget(new LargeTotal(QStringLiteral("2 106,00 ₽")));
    // Text and level are given separately here, without levelFor, so they must be kept matching by
    // hand. The normal mark sets no dot, and would draw none even if it did.
    auto *low = new QtyMark;
    low->setQty(QStringLiteral("2 шт"), QtyMark::Level::Low);
    low->setDot(true);
    auto *out = new QtyMark;
    out->setQty(QStringLiteral("0 шт"), QtyMark::Level::Out);
    out->setDot(true);
    auto *normal = new QtyMark;
    normal->setQty(QStringLiteral("12 шт"), QtyMark::Level::Normal);
    side->addWidget(row({ normal, low, out }, 16));
    l->addWidget(side, 2, Qt::AlignTop);

    auto *emptyCard = new Card(true);
    emptyCard->addWidget(new EmptyState(QStringLiteral("shopping-cart"), texts::pos::emptyCart()));
    l->addWidget(emptyCard, 2, Qt::AlignTop);
    // Returned bare, unlike the other builders, which end in section: this row is made of cards
    // already, and section would put another card around them.
    return c;
}

void KitGallery::openFloatingStates()
{
    // The search covers the whole tree below the gallery and gives null when no such field exists;
    // the openers then still run. The inner line edit gets the focus, not the TextInput around it.
    if (auto *focused = findChild<TextInput *>(QStringLiteral("galleryFocused")))
        focused->lineEdit()->setFocus(Qt::OtherFocusReason);
    // Runs in the order the builders added them: tooltip, menu, supplier list with the creating
    // select, popover.
    for (const auto &open : m_openers)
        open();
}

void KitGallery::closeFloatingStates()
{
    // Goes through the list in the order it was filled, not in reverse. The focus given by
    // openFloatingStates is not taken back.
    for (const auto &close : m_closers)
        close();
}

void KitGallery::showModalAndToasts()
{
    // The first toast leaves the level at its default; the next two pass Warn and Error.
    ToastHost::notify(this, texts::pos::done() + QStringLiteral(": 2 106,00 ₽"));
    ToastHost::notify(this,
        QStringLiteral("«Война и мир»: ") + texts::stock::lowHint(QStringLiteral("3"), texts::units::pcs()),
        NotifyLevel::Warn);
    ToastHost::notify(this, texts::scanner::failed(), NotifyLevel::Error);
    // The callback ignores its argument, so both answers have the same result here.
    confirm(this, texts::pos::negativeWarn(), [](bool) {});
}

Drawer *KitGallery::showDrawer()
{
    // Each call builds a new drawer instead of reusing an earlier one, so its fields start from
    // the same sample values.
    auto *drawer = new Drawer(this, texts::product::edit(), true);
    auto *title = new TextInput;
    title->setText(QStringLiteral("Мастер и Маргарита"));
    // Marked before the drawer opens, so the mark is already in place when it appears.
    Overlay::markAutofocus(title);
    drawer->addBodyWidget(new Field(texts::product::title(), title));
    auto *grid = new FormGrid(2);
    grid->addField(new Field(texts::product::author(), new TextInput));
    grid->addField(new Field(texts::product::salePrice(), new NumberInput(texts::pos::amount())));
    drawer->addBodyWidget(grid);
    auto *more = new MoreSection(texts::product::more(), true);
    more->addWidget(new Field(texts::product::publisher(), new TextInput));
    drawer->addBodyWidget(more);
    drawer->addFooterWidget(new LargeTotal(QStringLiteral("1 450,00 ₽"), true));
    auto *save = new Button(Button::Variant::Primary, texts::common::save());
    save->setBlock(true);
    drawer->addFooterWidget(save, 1);
    // The drawer is deleted once it asks to be closed. deleteLater waits for the event loop, so
    // the object is not destroyed in the middle of its own signal. A caller must not use the
    // returned pointer after that point.
    connect(drawer, &Overlay::closeRequested, drawer, &QObject::deleteLater);
    drawer->open();
    return drawer;
}
