/*
 * Shows the summed stock of a product's variants and runs the owner's receive and write-off form.
 * The setters store what the editor passes in, and refresh() then derives the visible state from
 * the stored entries, mode, chosen index and unit, so handlers change a member and call it.
 * toggleMode() opens the form, submit() checks the input, post() hands the database work to
 * Storage, and finish() or the failure callback ends it. m_busy spans the confirmation question
 * and the running write, so a second submit is ignored meanwhile. The quantities shown change only
 * when setEntries() brings new ones.
 */
#include "gui/catalogue/stock_panel.h"

#include "core/base/formatting.h"
#include "core/base/quantity_limit.h"
#include "core/base/texts.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "gui/catalogue/stock_table_model.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/form_grid.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Changes the label's colour through a dynamic property. Qt does not re-evaluate property
// selectors in a style sheet when the property changes, hence the unpolish and polish; an
// unchanged tone returns early and skips that work.
void setTone(QLabel *label, const QString &tone)
{
    if (label->property("tone").toString() == tone)
        return;
    label->setProperty("tone", tone);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace

StockPanel::StockPanel(Storage *storage, const Session &session, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_session(session)
{
    setObjectName(QStringLiteral("stockPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::gapLg, Theme::gap, Theme::gapLg, Theme::gapLg);
    layout->setSpacing(Theme::gap);

    buildTotals(layout);
    buildForm(layout);

    // paintEvent() reads the theme colours each time it runs, so a repaint is enough after a theme
    // change.
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Must follow both build calls: refresh() dereferences the labels, fields and inputs they
    // create, and most of those pointers have no initial value.
    refresh();
}

void StockPanel::buildTotals(QVBoxLayout *layout)
{
    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::gapSm);
    auto *left = new QVBoxLayout;
    left->setSpacing(Theme::gap3xs);
    auto *caption = new QLabel(texts::product::stock(), this);
    caption->setFont(Theme::smallFont());
    caption->setProperty("tone", QStringLiteral("muted"));
    left->addWidget(caption);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("stockTotal"));
    m_total->setFont(Theme::largeTotalFont(true));
    left->addWidget(m_total);
    m_lowLine = new QLabel(this);
    m_lowLine->setObjectName(QStringLiteral("stockLowLine"));
    m_lowLine->setFont(Theme::smallFont());
    m_lowLine->setProperty("tone", QStringLiteral("warn"));
    left->addWidget(m_lowLine);
    top->addLayout(left, 1);
    // For anyone but the owner both button pointers stay null. The form is still built, but stays
    // hidden because toggleMode() refuses to leave Mode::None.
    if (m_session.isOwner()) {
        m_receive = new Button(Button::Variant::Secondary, texts::product::receive(), this);
        m_receive->setObjectName(QStringLiteral("panelReceive"));
        m_receive->setIconName(QStringLiteral("plus"));
        m_receive->setPressed(false);
        connect(m_receive, &QPushButton::clicked, this, [this] { toggleMode(Mode::Receive); });
        m_writeOff = new Button(Button::Variant::Secondary, texts::product::writeOff(), this);
        m_writeOff->setObjectName(QStringLiteral("panelWriteOff"));
        m_writeOff->setIconName(QStringLiteral("minus"));
        m_writeOff->setPressed(false);
        connect(m_writeOff, &QPushButton::clicked, this, [this] { toggleMode(Mode::WriteOff); });
        top->addWidget(m_receive, 0, Qt::AlignTop);
        top->addWidget(m_writeOff, 0, Qt::AlignTop);
    }
    layout->addLayout(top);
}

void StockPanel::buildForm(QVBoxLayout *layout)
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("stockPanelForm"));
    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(Theme::gap);
    auto *grid = new FormGrid(2, m_form);
    m_variant = new SelectInput;
    m_variant->setObjectName(QStringLiteral("panelVariant"));
    // The option value is the entry's index as text, as setEntries() writes it, not the variant's
    // id.
    connect(m_variant, &SelectInput::valueChanged, this, [this](const QString &value) {
        m_chosen = value.toInt();
        refresh();
    });
    m_variantField = new Field(texts::product::variantName(), m_variant);
    grid->addField(m_variantField, 2);
    m_qty = new NumberInput;
    m_qty->setObjectName(QStringLiteral("panelQty"));
    m_qty->setText(QStringLiteral("1"));
    connect(m_qty, &TextInput::returnPressed, this, &StockPanel::submit);
    m_qtyField = new Field(texts::common::qty(), m_qty);
    grid->addField(m_qtyField);
    m_reason = new SelectInput;
    m_reason->setObjectName(QStringLiteral("panelReason"));
    QList<SelectOption> reasons;
    for (const texts::CodeText &r : texts::writeoff::reasons::entries())
        reasons.append({ r.code, r.text });
    m_reason->setOptions(reasons);
    m_reason->setValue(QStringLiteral("damaged"));
    // Connected after the initial value is set, so that setting it cannot reach refresh(), which
    // uses m_note and m_submit, created further down.
    connect(m_reason, &SelectInput::valueChanged, this, [this] { refresh(); });
    m_reasonField = new Field(texts::writeoff::reason(), m_reason);
    grid->addField(m_reasonField);
    m_note = new TextInput;
    m_note->setObjectName(QStringLiteral("panelNote"));
    connect(m_note, &TextInput::returnPressed, this, &StockPanel::formEnterPressed);
    m_noteField = new Field(texts::common::note(), m_note);
    grid->addField(m_noteField, 2);
    formLayout->addWidget(grid);
    m_submit = new Button(Button::Variant::Primary, QString(), m_form);
    m_submit->setObjectName(QStringLiteral("panelSubmit"));
    m_submit->setBlock(true);
    connect(m_submit, &QPushButton::clicked, this, &StockPanel::submit);
    formLayout->addWidget(m_submit);
    layout->addWidget(m_form);
}

// Keeps the chosen position, not the chosen variant, across a new list. An index past the end
// falls back to 0: with 2 chosen, a list of two entries selects the first. An empty list also
// leaves 0, so code reading m_entries.at(m_chosen) has to check the size first.
void StockPanel::setEntries(const QList<StockPanelEntry> &entries)
{
    m_entries = entries;
    if (m_chosen >= m_entries.size())
        m_chosen = 0;
    QList<SelectOption> options;
    for (int i = 0; i < m_entries.size(); ++i)
        options.append({ QString::number(i), m_entries.at(i).name });
    m_variant->setOptions(options);
    m_variant->setValue(QString::number(m_chosen));
    refresh();
}

void StockPanel::setUnit(const QString &unitCode)
{
    m_unit = unitCode;
    refresh();
}

void StockPanel::setMinStock(double minStock)
{
    // The minimum affects only the total's tone and the low line, so the form needs no refresh.
    m_minStock = minStock;
    refreshTotal();
}

// A variant without a stored quantity counts as 0: 3, none and 2.5 give 5.5.
double StockPanel::total() const
{
    double sum = 0;
    for (const StockPanelEntry &e : m_entries)
        sum += e.qty.value_or(0);
    return sum;
}

void StockPanel::toggleMode(Mode mode)
{
    // Only the owner receives or writes off; a cashier's panel has no form to open.
    if (!m_session.isOwner())
        return;
    // Pressing the open mode's button closes the form, while the other button switches directly,
    // for example from Receive to WriteOff. The typed quantity and note survive both, as only
    // finish() resets them.
    m_mode = m_mode == mode ? Mode::None : mode;
    refresh();
    // Focus is set after refresh(), which has made the form visible by then.
    if (m_mode != Mode::None)
        m_qty->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void StockPanel::refreshTotal()
{
    const double sum = total();
    const QString unit = texts::units::label(m_unit);
    m_total->setText(formatQty(sum) + QLatin1Char(' ') + unit);
    // The level is judged on the sum, not per variant: quantities 3 and 4 with a minimum of 5
    // compare 7 with 5.
    const QtyMark::Level level = QtyMark::levelFor(sum, m_minStock);
    setTone(m_total,
        level == QtyMark::Level::Out       ? QStringLiteral("danger")
            : level == QtyMark::Level::Low ? QStringLiteral("warn")
                                           : QString());
    m_lowLine->setText(texts::stock::lowHint(formatQty(m_minStock), unit));
    m_lowLine->setVisible(level != QtyMark::Level::Normal);
}

void StockPanel::refresh()
{
    refreshTotal();
    // Both buttons are created together, so one null check covers the pair.
    if (m_receive) {
        m_receive->setPressed(m_mode == Mode::Receive);
        m_writeOff->setPressed(m_mode == Mode::WriteOff);
    }
    m_form->setVisible(m_mode != Mode::None);
    // With a single entry the index is already 0, so the hidden select still points at the right
    // variant.
    m_variantField->setVisible(m_entries.size() > 1);
    m_qty->setUnit(texts::units::label(m_unit));
    const bool writeOff = m_mode == Mode::WriteOff;
    m_reasonField->setVisible(writeOff);
    m_noteField->setVisible(writeOff);
    m_note->setPlaceholderText(
        m_reason->value() == QLatin1String("other") ? texts::writeoff::noteRequired() : QString());
    QString hint;
    // The size check matters for an empty list, where m_chosen is 0 but there is no entry to read.
    // In other cases the empty hint replaces the one left from receiving.
    if (m_mode == Mode::Receive && m_chosen < m_entries.size()
        && !m_entries.at(m_chosen).purchaseText.isEmpty()) {
        hint = texts::product::purchasePrice() + QStringLiteral(": ")
            + formatMoney(parseMoney(m_entries.at(m_chosen).purchaseText).value_or(0));
    }
    m_qtyField->setHint(hint);
    m_submit->setText(writeOff ? texts::product::writeOff() : texts::product::receive());
}

void StockPanel::submit()
{
    if (m_busy || m_mode == Mode::None || !m_storage || !m_session.isOwner())
        return;
    // Checked before parsing so that an excessive quantity gets a message; the check below returns
    // silently.
    if (const QString tooLarge = quantityLimit::check(m_qty->text()); !tooLarge.isEmpty()) {
        notify(this, tooLarge, NotifyLevel::Error);
        return;
    }
    const double qty = parseQty(m_qty->text()).value_or(0);
    // Unreadable text has become 0 and stops here with zero and negative input. An id of 0 marks a
    // variant not stored yet, which has no row to post against.
    if (!std::isfinite(qty) || qty <= 0 || m_chosen >= m_entries.size() || m_entries.at(m_chosen).id == 0)
        return;
    const StockPanelEntry entry = m_entries.at(m_chosen);
    if (m_mode == Mode::WriteOff) {
        if (m_reason->value() == QLatin1String("other") && m_note->text().trimmed().isEmpty()) {
            notify(this, texts::writeoff::noteRequired(), NotifyLevel::Error);
            return;
        }
        // Writing off more than is in stock is allowed after a confirmation. With 2 in stock, 5
        // asks first and 2 posts at once; a missing quantity counts as 0, so any amount asks.
        if (qty > entry.qty.value_or(0)) {
            m_busy = true;
            confirm(this, texts::pos::negativeWarn(), [this, qty](bool yes) {
                // Released for either answer: a refusal leaves the form usable, and post() sets
                // the flag again itself.
                m_busy = false;
                if (yes)
                    post(qty);
            });
            return;
        }
    }
    post(qty);
}

void StockPanel::post(double qty)
{
    const StockPanelEntry entry = m_entries.at(m_chosen);
    const std::optional<qint64> user = m_session.userId();
    m_busy = true;
    // A failure only frees the panel and reports the message. Mode, quantity and note stay as
    // typed, so the user can try again.
    auto failed = [this](const QString &text) {
        m_busy = false;
        notify(this, text, NotifyLevel::Error);
    };
    if (m_mode == Mode::Receive) {
        // A receipt of one line, priced from the entry's purchase text; empty or unreadable text
        // is posted as 0.
        const ReceiptLine line { entry.id, qty, parseMoney(entry.purchaseText).value_or(0) };
        m_storage->run(
            this,
            [line, user](Database &db) { return postReceipt(db, { line }, std::nullopt, QString(), user); },
            [this, qty](qint64) { finish(texts::receipt::done() + QStringLiteral(": +") + formatQty(qty)); },
            [failed](const QString &message) { failed(texts::errors::receiptNotPosted(message)); });
    } else {
        // Read into locals first, so the database lambda carries copies and touches no widget.
        const QString reason = m_reason->value();
        const QString note = m_note->text();
        const qint64 variant = entry.id;
        m_storage->run(
            this, [=](Database &db) { postWriteoff(db, variant, qty, reason, note, user); },
            [this, qty] { finish(texts::writeoff::done() + QStringLiteral(": −") + formatQty(qty)); },
            [failed](const QString &message) { failed(texts::errors::writeoffNotPosted(message)); });
    }
}

// The success path of both modes. The panel is idle and its form closed before changed() goes out
// last, so a handler that calls back into the setters meets settled state. The chosen variant and
// reason are kept for the next posting.
void StockPanel::finish(const QString &toast)
{
    m_busy = false;
    notify(this, toast, NotifyLevel::Info);
    m_mode = Mode::None;
    m_qty->setText(QStringLiteral("1"));
    m_note->setText(QString());
    refresh();
    Q_EMIT changed();
}

void StockPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::color(Token::Border), 1));
    p.setBrush(Theme::color(Token::Surface2));
    // The 1-pixel pen is centred on the path, so the half-pixel inset keeps the border inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the line fills the outermost pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}
