/*
 * Walks the cashier through opening a shift, moving cash in or out, reading the report and
 * closing, with one dialog shown at a time. An action first has the open shift read from storage,
 * then builds its dialog through newDialog(), and the dialog's button checks the typed amount
 * before runHeld() hands the job to storage. A success is logged, notified and announced with
 * changed(); a refusal stays under the field with the dialog still open. Before a sale the dialogs
 * chain: a stale shift is closed, a new one opened, and then the caller's callback runs. m_dialog
 * is the shared state, and dismiss() is what clears it.
 */
#include "gui/pos/shift_desk.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/storage/storage.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/display/page_head.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/popups/toast_host.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <tuple>

Q_LOGGING_CATEGORY(lcShift, "qelbo.shift")

namespace {

// One line of a report: its label on the left, its amount on the right; the totals in bold.
QLabel *reportRow(QGridLayout *grid, const QString &label, const QString &value, bool strong = false)
{
    // Taken before the two widgets are added, so each call lands below the last one. QGridLayout
    // counts one row even when empty, so the first line goes to row 1 and row 0 stays blank.
    const int row = grid->rowCount();
    auto *name = new QLabel(label);
    name->setProperty("tone", strong ? QString() : QStringLiteral("muted"));
    auto *amount = new QLabel(value);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setFont(Theme::numberFont(Theme::textPx, strong ? 600 : 400));
    grid->addWidget(name, row, 0);
    grid->addWidget(amount, row, 1);
    // Given back so that a caller can name or tint the amount after the row is in place.
    return amount;
}

QString countAndSum(qint64 count, qint64 sum)
{
    // The count is filled in first: it is plain digits, so it can't bring in a marker that the
    // second arg() would replace.
    return QStringLiteral("%1 · %2").arg(count).arg(formatMoney(sum));
}

// A typed amount of 0 or more; none for anything else.
std::optional<qint64> readAmount(const NumberInput *input)
{
    // Zero passes, a negative sum does not. Text that parseMoney() can't read and a negative sum
    // give the same empty result, so callers have one case to handle.
    const std::optional<qint64> amount = parseMoney(input->text().trimmed());
    return amount && *amount >= 0 ? amount : std::nullopt;
}

// The typed amount, or none with the reason under its field.
std::optional<qint64> takeAmount(const NumberInput *input, Field *field)
{
    // For the moment of posting. While the cashier is still typing, liveDifference() calls
    // readAmount() directly, so a half-typed sum draws no error.
    const std::optional<qint64> amount = readAmount(input);
    if (!amount)
        field->setError(texts::shift::amountNotNumber());
    return amount;
}

// A dialog's "Отмена" and its primary action after it; gives both.
std::pair<Button *, Button *> addCancelAndAction(Modal *dialog, const QString &text, const QString &name)
{
    // Neither button is connected here; the caller wires both.
    auto *cancel = new Button(Button::Variant::Secondary, texts::common::cancel());
    auto *action = new Button(Button::Variant::Primary, text);
    action->setObjectName(name);
    dialog->addAction(cancel);
    dialog->addAction(action);
    // The order matters to the callers, which unpack the pair with std::tie(cancel, action):
    // swapped, the primary button would cancel.
    return { cancel, action };
}

// Runs job with button held down until it answers: done takes the answer; a refusal goes under field
// and gives the button back. Either may be gone by then, with the dialog closed meanwhile.
template <typename Job, typename Done>
void runHeld(Storage *storage, QObject *receiver, Field *field, Button *button, Job job, Done done)
{
    // Disabled before the job starts, so a second click can't post the same amount twice. It is
    // enabled again on a refusal alone: after a success the done callbacks dismiss or replace the
    // whole dialog.
    button->setEnabled(false);
    // The receiver passed in is the ShiftDesk, not the dialog, and the jobs capture plain values,
    // not widgets. A dialog dismissed in the meantime therefore leaves nothing dangling in the job
    // itself.
    storage->run(receiver, std::move(job), std::move(done),
        [field = QPointer<Field>(field), button = QPointer<Button>(button)](const QString &message) {
            if (field)
                field->setError(message);
            if (button)
                button->setEnabled(true);
        });
}

NumberInput *amountInput(const QString &name)
{
    auto *input = new NumberInput(texts::pos::amount());
    input->setObjectName(name);
    Overlay::markAutofocus(input);
    return input;
}

} // namespace

QString shiftDifferenceText(qint64 difference)
{
    // The sign chooses the wording and the sum is shown without it. With 49000 kopecks counted
    // against 50000 expected the difference is -1000, so shortBy() gets the text for 1000.
    if (difference < 0)
        return texts::shift::shortBy(formatMoney(-difference));
    if (difference > 0)
        return texts::shift::overBy(formatMoney(difference));
    return texts::shift::even();
}

namespace {

// The difference against what should be in the drawer, following the counted amount as it is typed;
// hidden while the amount is not a sum of money.
KeyValueRow *liveDifference(NumberInput *counted, qint64 expected)
{
    auto *difference = new KeyValueRow(texts::shift::difference(), {});
    difference->setObjectName(QStringLiteral("closeDifference"));
    difference->valueWidget()->setFont(Theme::numberFont(Theme::textPx, 600));
    // Nothing has been typed yet and textChanged has not fired, so the row starts out hidden by
    // hand.
    difference->hide();
    // The row is the connection's context, so the lambda stops being called once the row is
    // destroyed. The expected sum is a copy from when the dialog was built and does not follow
    // later changes of the shift.
    QObject::connect(counted, &TextInput::textChanged, difference, [counted, difference, expected] {
        const std::optional<qint64> sum = readAmount(counted);
        difference->setVisible(sum.has_value());
        if (!sum)
            return;
        // With 50000 expected, typing 49000 gives -1000 and the danger tone; 50000 gives 0 and
        // 51000 gives 1000, both in the ordinary tone.
        difference->setValue(shiftDifferenceText(*sum - expected));
        difference->valueWidget()->setProperty(
            "tone", *sum < expected ? QStringLiteral("danger") : QString());
        // Qt does not restyle a widget when a dynamic property changes, so without this call the
        // label would keep the colour of its former tone.
        difference->valueWidget()->style()->polish(difference->valueWidget());
    });
    return difference;
}

} // namespace

// Serves both an open and a closed shift: the optional fields of the row decide which lines
// appear. The X-report, the closing dialog and the summary after closing all build their figures
// here.
void addShiftReport(QVBoxLayout *layout, const ShiftRow &shift)
{
    // A grid of short rows: the whole report and the close's field fit a small window.
    auto *report = new QWidget;
    report->setObjectName(QStringLiteral("shiftReport"));
    auto *grid = new QGridLayout(report);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Theme::gap * 2);
    grid->setVerticalSpacing(Theme::gap / 2);
    // The label column takes the spare width, which pushes the amounts to the right edge.
    grid->setColumnStretch(0, 1);
    layout->addWidget(report);
    const ShiftFigures &f = shift.figures;
    // Sets the cash and card lines in from the total they break down.
    const QString indent = QStringLiteral("    ");
    QString opened = formatStoredMoment(shift.opened_at);
    if (shift.opened_by)
        opened += QStringLiteral(", ") + *shift.opened_by;
    reportRow(grid, texts::shift::openedAt(), opened);
    if (shift.closed_at)
        reportRow(grid, texts::shift::closedAt(), formatStoredMoment(*shift.closed_at));
    reportRow(grid, texts::shift::openingCash(), formatMoney(f.opening_cash));
    reportRow(grid, texts::shift::sales(), countAndSum(f.sales, f.sales_total), true);
    reportRow(grid, indent + texts::shift::byCash(), formatMoney(f.sales_cash));
    reportRow(grid, indent + texts::shift::byCard(), formatMoney(f.sales_card));
    reportRow(grid, texts::shift::returns(), countAndSum(f.returns, f.returnsTotal()), true);
    reportRow(grid, indent + texts::shift::byCash(), formatMoney(f.returns_cash));
    reportRow(grid, indent + texts::shift::byCard(), formatMoney(f.returns_card));
    reportRow(grid, texts::shift::revenue(), formatMoney(f.revenue()), true);
    reportRow(grid, texts::shift::cashInTotal(), formatMoney(f.cash_in));
    reportRow(grid, texts::shift::cashOutTotal(), formatMoney(f.cash_out));
    // A stored expected sum wins over the computed one, so a closed shift keeps showing the figure
    // it was closed against. Without a stored one the sum is worked out from the figures.
    reportRow(
        grid, texts::shift::expected(), formatMoney(shift.expected_cash.value_or(f.expectedCash())), true)
        ->setObjectName(QStringLiteral("shiftExpected"));
    // Until a drawer count is recorded there is nothing to compare with, so the report ends at the
    // expected cash.
    if (!shift.counted_cash)
        return;
    reportRow(grid, texts::shift::counted(), formatMoney(*shift.counted_cash), true);
    // A missing difference is read as 0 and shown as even, here and for the tone below.
    QLabel *difference = reportRow(
        grid, texts::shift::difference(), shiftDifferenceText(shift.difference().value_or(0)), true);
    difference->setObjectName(QStringLiteral("shiftDifference"));
    difference->setProperty(
        "tone", shift.difference().value_or(0) < 0 ? QStringLiteral("danger") : QString());
}

// The page is the QObject parent, so it owns the desk and takes it along when destroyed.
ShiftDesk::ShiftDesk(const PageContext &context, QWidget *page)
    : QObject(page)
    , m_context(context)
    , m_page(page)
{ }

// m_dialog is a QPointer: if the dialog has already been deleted it reads as null and nothing is
// left to do.
ShiftDesk::~ShiftDesk()
{
    // The dialog hangs off the window, which outlives the page.
    if (m_dialog)
        m_dialog->deleteLater();
}

void ShiftDesk::addActions(PageHead *head)
{
    struct Action {
        QString name;
        QString text;
        Qt::Key key;
        QString keyText;
        std::function<void()> run;
    };
    // One entry feeds both a button and a shortcut, so the click and the key can't drift apart. To
    // add an action, add an entry here.
    const QList<Action> actions {
        { QStringLiteral("shiftCashIn"), texts::shift::cashIn(), Qt::Key_F7, QStringLiteral("F7"),
            [this] { askCashMove(CashMoveKind::In); } },
        { QStringLiteral("shiftCashOut"), texts::shift::cashOut(), Qt::Key_F8, QStringLiteral("F8"),
            [this] { askCashMove(CashMoveKind::Out); } },
        { QStringLiteral("shiftReport"), texts::shift::xReport(), Qt::Key_F9, QStringLiteral("F9"),
            [this] { showReport(); } },
        { QStringLiteral("shiftClose"), texts::shift::close(), Qt::Key_F10, QStringLiteral("F10"),
            [this] { askClose(); } },
    };
    for (const Action &a : actions) {
        auto *button = new Button(Button::Variant::Secondary, a.text, head);
        button->setObjectName(a.name);
        button->setKeyHint({ a.keyText });
        // The scanner's Enter and the cashier's typing stay with the scan field.
        button->setFocusPolicy(Qt::NoFocus);
        // connect() keeps its own copy of the function, so it goes on working after the local list
        // is gone.
        connect(button, &QPushButton::clicked, this, a.run);
        // Within the page only: an open dialog keeps its own keys.
        auto *shortcut
            = new QShortcut(QKeySequence(a.key), m_page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        // The key works while the page or a child of it has the focus, which is why dismiss()
        // hands the focus back to the page.
        connect(shortcut, &QShortcut::activated, this, a.run);
        head->addWidget(button);
    }
}

Modal *ShiftDesk::dialog() const
{
    return m_dialog.data();
}

// Every dialog of the desk is made here. The name set is a default that several callers replace,
// and the caller fills the dialog before calling open().
Modal *ShiftDesk::newDialog(const QString &title)
{
    // Comes before m_dialog is overwritten; otherwise the former dialog would stay on screen with
    // nothing pointing to it.
    dismiss();
    auto *dialog = new Modal(m_page, title);
    dialog->setObjectName(QStringLiteral("shiftDialog"));
    // askOpen() and askStale() connect a second handler to this signal. This one runs first and
    // clears m_dialog, so the dismiss() in theirs finds no dialog and just gives the focus again.
    connect(dialog, &Overlay::closeRequested, this, &ShiftDesk::dismiss);
    m_dialog = dialog;
    return dialog;
}

void ShiftDesk::dismiss()
{
    if (m_dialog) {
        pageFocus::release(m_dialog);
        m_dialog->hide();
        // Deferred, because dismiss() is often called from a signal of this very dialog or its
        // buttons, which must still exist when the handler returns.
        m_dialog->deleteLater();
    }
    // Cleared at once rather than on deletion, so dialog() reports none as soon as the dialog is
    // hidden.
    m_dialog = nullptr;
    // The keyboard goes back to the scan field: the next thing the cashier does is usually a scan,
    // and the page's keys work from there.
    if (m_page)
        pageFocus::give(m_page);
}

// The shift is read anew for each action, so a dialog shows the figures as stored at that moment.
// The callback gets the row when storage answers; with no open shift or a failed read it is not
// called and the cashier sees a notice instead.
void ShiftDesk::withOpenShift(const std::function<void(const ShiftRow &)> &then)
{
    m_context.storage->run(
        this, [](Database &db) { return openShiftOfTill(db); },
        [this, then](const std::optional<ShiftRow> &shift) {
            if (shift)
                then(*shift);
            else
                notify(m_page, texts::shift::none(), NotifyLevel::Warn);
        },
        [this](const QString &message) {
            notify(m_page, texts::shift::notLoaded(message), NotifyLevel::Error);
        });
}

// Three cases: no shift leads to askOpen(), one opened before today to askStale(), and the rest go
// straight to the sale. A shift opened yesterday evening is stale after midnight; one whose day is
// today or later counts as current.
void ShiftDesk::beforeSale(const std::optional<ShiftRow> &open, const std::function<void()> &then,
    const std::function<void()> &cancelled)
{
    if (!open)
        askOpen(then, cancelled);
    else if (open->openedDay() < today())
        askStale(*open, then, cancelled);
    else
        then();
}

void ShiftDesk::askOpen(const std::function<void()> &then, const std::function<void()> &cancelled)
{
    Modal *dialog = newDialog(texts::shift::openTitle());
    dialog->setObjectName(QStringLiteral("openShiftDialog"));
    qCInfo(lcShift) << "asks to open a shift";
    dialog->setBodyText(texts::shift::openText());
    NumberInput *cash = amountInput(QStringLiteral("openingCash"));
    auto *field = new Field(texts::shift::openingCash(), cash);
    dialog->addBodyWidget(field);
    // Plain pointers, not a structured binding: the lambdas below capture them.
    Button *cancel = nullptr;
    Button *open = nullptr;
    std::tie(cancel, open)
        = addCancelAndAction(dialog, texts::shift::open(), QStringLiteral("openShiftButton"));
    // The dialog is dismissed before the callback runs, so a callback that opens another dialog
    // does not have it closed again. The callback is optional, as the default arguments leave it
    // empty.
    auto giveUp = [this, cancelled] {
        dismiss();
        if (cancelled)
            cancelled();
    };
    connect(dialog, &Overlay::closeRequested, this, giveUp);
    connect(cancel, &QPushButton::clicked, this, giveUp);
    // The empty check comes before takeAmount(): a blank field posts 0, while text that is not an
    // amount gets an error under the field and leaves the dialog open.
    connect(open, &QPushButton::clicked, this, [this, cash, field, open, then] {
        // Nothing typed is an empty drawer.
        const std::optional<qint64> amount = cash->text().trimmed().isEmpty() ? 0 : takeAmount(cash, field);
        if (!amount)
            return;
        // Looked up at the click and copied into the job, which then needs nothing from the desk.
        const std::optional<qint64> user = m_context.session.userId();
        runHeld(
            m_context.storage, this, field, open,
            [amount, user](Database &db) { return openShift(db, *amount, user); },
            [this, then](const ShiftRow &shift) {
                qCInfo(lcShift) << "shift" << shift.id << "opened with" << shift.figures.opening_cash
                                << "kopecks";
                // The order counts: the dialog goes first, listeners of changed() learn of the new
                // shift next, and the held-up sale goes on last. Dismissing after then() would
                // close a dialog that then() had opened.
                dismiss();
                notify(m_page, texts::shift::opened(), NotifyLevel::Info);
                Q_EMIT changed();
                if (then)
                    then();
            });
    });
    dialog->open();
}

// Offers to close a shift from an earlier day. Agreeing leads on through showClose() to askOpen(),
// and the sale's callback travels along the whole chain.
void ShiftDesk::askStale(
    const ShiftRow &shift, const std::function<void()> &then, const std::function<void()> &cancelled)
{
    Modal *dialog = newDialog(texts::shift::staleTitle());
    dialog->setBodyText(texts::shift::staleText(formatStoredMoment(shift.opened_at)));
    Button *cancel = nullptr;
    Button *close = nullptr;
    std::tie(cancel, close)
        = addCancelAndAction(dialog, texts::shift::close(), QStringLiteral("closeStaleButton"));
    Overlay::markAutofocus(close);
    auto giveUp = [this, cancelled] {
        dismiss();
        if (cancelled)
            cancelled();
    };
    connect(dialog, &Overlay::closeRequested, this, giveUp);
    connect(cancel, &QPushButton::clicked, this, giveUp);
    // The shift is captured by value, since the reference passed in need not outlive this call.
    // showClose() replaces this dialog, but its deletion is deferred, so the handler can finish.
    connect(close, &QPushButton::clicked, this, [this, shift, then, cancelled] {
        // Closed with its drawer counted, the new shift is asked for next.
        showClose(shift, [this, then, cancelled] { askOpen(then, cancelled); });
    });
    dialog->open();
}

void ShiftDesk::askCashMove(CashMoveKind kind)
{
    // The row itself is not used: the lookup makes sure that a shift is open before an amount is
    // asked for. addCashMove() is given no shift id.
    withOpenShift([this, kind](const ShiftRow &) {
        const bool in = kind == CashMoveKind::In;
        Modal *dialog = newDialog(in ? texts::shift::cashIn() : texts::shift::cashOut());
        NumberInput *amount = amountInput(QStringLiteral("cashMoveAmount"));
        auto *field = new Field(texts::shift::amount(), amount);
        dialog->addBodyWidget(field);
        auto *note = new TextInput;
        note->setObjectName(QStringLiteral("cashMoveNote"));
        dialog->addBodyWidget(new Field(texts::shift::note(), note));
        Button *cancel = nullptr;
        Button *save = nullptr;
        std::tie(cancel, save)
            = addCancelAndAction(dialog, texts::shift::save(), QStringLiteral("cashMoveSave"));
        connect(cancel, &QPushButton::clicked, this, &ShiftDesk::dismiss);
        // An amount of 0 gets past takeAmount(), so the job can see 0 or more. The direction comes
        // from kind, not from a sign.
        connect(save, &QPushButton::clicked, this, [this, kind, amount, field, note, save] {
            const std::optional<qint64> sum = takeAmount(amount, field);
            if (!sum)
                return;
            const std::optional<qint64> user = m_context.session.userId();
            // The note is optional and is passed on as typed, blank included.
            const QString text = note->text();
            runHeld(
                m_context.storage, this, field, save,
                [kind, sum, text, user](Database &db) { return addCashMove(db, kind, *sum, text, user); },
                [this, kind, sum](qint64 id) {
                    qCInfo(lcShift) << "cash move" << id << "of" << *sum << "kopecks";
                    dismiss();
                    const QString money = formatMoney(*sum);
                    notify(m_page,
                        kind == CashMoveKind::In ? texts::shift::cashInDone(money)
                                                 : texts::shift::cashOutDone(money),
                        NotifyLevel::Info);
                    Q_EMIT changed();
                });
        });
        dialog->open();
    });
}

// Shows the open shift's figures and changes nothing in storage, so it can be called up as often
// as needed.
void ShiftDesk::showReport()
{
    withOpenShift([this](const ShiftRow &shift) {
        Modal *dialog
            = newDialog(texts::shift::xReport() + QStringLiteral(" · ") + texts::shift::number(shift.id));
        dialog->setObjectName(QStringLiteral("shiftReportDialog"));
        addShiftReport(dialog->bodyLayout(), shift);
        auto *done = new Button(Button::Variant::Primary, texts::shift::done());
        Overlay::markAutofocus(done);
        dialog->addAction(done);
        connect(done, &QPushButton::clicked, this, &ShiftDesk::dismiss);
        dialog->open();
    });
}

void ShiftDesk::askClose(const std::function<void()> &then)
{
    withOpenShift([this, then](const ShiftRow &shift) { showClose(shift, then); });
}

// Reached from askClose() and, for a shift of an earlier day, from askStale(). With a callback the
// flow goes on after closing; without one the closed shift's report is shown.
void ShiftDesk::showClose(const ShiftRow &shift, const std::function<void()> &then)
{
    Modal *dialog
        = newDialog(texts::shift::closeTitle() + QStringLiteral(" · ") + texts::shift::number(shift.id));
    dialog->setObjectName(QStringLiteral("closeShiftDialog"));
    addShiftReport(dialog->bodyLayout(), shift);
    NumberInput *counted = amountInput(QStringLiteral("countedCash"));
    auto *field = new Field(texts::shift::counted(), counted);
    dialog->addBodyWidget(field);
    // Compares with the sum computed from the same row as the report above, so the two agree while
    // the dialog is open.
    dialog->addBodyWidget(liveDifference(counted, shift.figures.expectedCash()));
    Button *cancel = nullptr;
    Button *close = nullptr;
    std::tie(cancel, close)
        = addCancelAndAction(dialog, texts::shift::close(), QStringLiteral("closeShiftButton"));
    connect(cancel, &QPushButton::clicked, this, &ShiftDesk::dismiss);
    // The id is all the handler needs from the row; closeShift() hands back the closed shift for
    // what follows.
    const qint64 id = shift.id;
    connect(close, &QPushButton::clicked, this, [this, id, counted, field, close, then] {
        // Unlike the opening amount, a blank field is not turned into 0 here: it goes through
        // takeAmount() like other input.
        const std::optional<qint64> sum = takeAmount(counted, field);
        if (!sum)
            return;
        const std::optional<qint64> user = m_context.session.userId();
        runHeld(
            m_context.storage, this, field, close,
            [id, sum, user](Database &db) { return closeShift(db, id, *sum, user); },
            [this, then](const ShiftRow &closed) {
                qCInfo(lcShift) << "shift" << closed.id << "closed, counted"
                                << closed.counted_cash.value_or(0) << "of" << closed.expected_cash.value_or(0)
                                << "kopecks";
                notify(m_page, texts::shift::closed(), NotifyLevel::Info);
                Q_EMIT changed();
                // Dismissed before the callback, because after a stale shift the callback is
                // askOpen(), whose dialog a later dismiss() would take away. In the other branch
                // newDialog() does the dismissing.
                if (then) {
                    dismiss();
                    then();
                } else {
                    showClosed(closed);
                }
            });
    });
    dialog->open();
}

// Takes the row that closeShift() returned, not the one read before, so the report can include the
// closing time, the counted cash and the difference.
void ShiftDesk::showClosed(const ShiftRow &shift)
{
    Modal *dialog
        = newDialog(texts::shift::closed() + QStringLiteral(" · ") + texts::shift::number(shift.id));
    dialog->setObjectName(QStringLiteral("closedShiftDialog"));
    addShiftReport(dialog->bodyLayout(), shift);
    auto *done = new Button(Button::Variant::Primary, texts::shift::done());
    Overlay::markAutofocus(done);
    dialog->addAction(done);
    connect(done, &QPushButton::clicked, this, &ShiftDesk::dismiss);
    dialog->open();
}
