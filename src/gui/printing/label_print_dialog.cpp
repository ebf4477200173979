/*
 * Lets the user choose a template, copies, start position and printer for a set of labels,
 * previews the first page and prints. The choices meet in refresh(), which lays out a LabelSheet
 * from the current values and either shows preview and summary or shows the error and disables
 * printing. print() reads the same values but lays the sheet out again for the real printer's
 * resolution. The chosen template is kept in the settings per user and read back after the dialog
 * is built. openLabelPrint() creates the dialog and ties its deletion to the closed and printed
 * signals.
 */
#include "gui/printing/label_print_dialog.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/settings_repository.h"
#include "gui/kit/display/field.h"
#include "gui/kit/display/form_grid.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/stepper.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/printing/label_sheet.h"
#include "gui/printing/print_preview.h"
#include "gui/printing/printer_choice.h"

#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

// Logical pixels: previewOf() multiplies by the screen's ratio for the real image size.
constexpr int previewWidth = 360;
constexpr int previewHeight = 240;
// The dots a label is checked against when the chosen printer cannot be asked (none chosen yet).
constexpr int fallbackDpi = 203;

// Cuts off the fraction and then forces the result into the range: 2.7 becomes 2, and 250 within 1
// to 100 becomes 100. What the caller gets is in range whatever the control holds.
int stepperValue(const Stepper *stepper, int min, int max)
{
    const double value = Stepper::readNumber(stepper->value());
    return std::clamp(int(value), min, max);
}

// The first page fitted into the preview's box, with an edge so white paper shows on a light dialog.
QPixmap previewOf(const LabelSheet &sheet, qreal ratio)
{
    const QSizeF page = sheet.labelTemplate().pageMm;
    // Pixels per millimetre, the smaller of the two so that both sides fit. A page of 60 by 40 mm
    // gives min(6, 6) = 6 and fills the box; one of 100 by 40 mm gives min(3.6, 6) = 3.6, that is
    // 360 by 144.
    const qreal scale = std::min(previewWidth / page.width(), previewHeight / page.height());
    QPixmap pixmap = QPixmap::fromImage(sheet.pageImage(0, scale * ratio));
    // Set before the painter starts, so that it draws in logical pixels. At a ratio of 2 the image
    // has twice the dots per side but takes the same room on screen.
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setPen(Theme::color(Token::BorderStrong));
    // One pixel short on the right and at the bottom, as a line drawn on the full size would fall
    // outside the pixmap.
    painter.drawRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()).adjusted(0, 0, -1, -1));
    return pixmap;
}

} // namespace

// One setting per user: id 7 gives "label_template:7", and without a user the key ends in "none".
QString LabelPrintDialog::templateKey(std::optional<qint64> userId)
{
    return QStringLiteral("label_template:") + (userId ? QString::number(*userId) : QStringLiteral("none"));
}

LabelPrintDialog::LabelPrintDialog(const PageContext &context, const QList<LabelItem> &items, QWidget *owner)
    : Modal(owner, texts::labels::print())
    , m_context(context)
    , m_items(items)
{
    setObjectName(QStringLiteral("labelPrintDialog"));
    buildChoices();
    buildPreview();

    auto *cancel = new Button(Button::Variant::Secondary, texts::common::cancel());
    cancel->setObjectName(QStringLiteral("labelCancel"));
    m_print = new Button(Button::Variant::Primary, texts::labels::printButton());
    m_print->setObjectName(QStringLiteral("labelPrint"));
    addAction(cancel);
    addAction(m_print);
    connect(cancel, &QPushButton::clicked, this, &LabelPrintDialog::closed);
    connect(this, &Overlay::closeRequested, this, &LabelPrintDialog::closed);
    connect(m_print, &QPushButton::clicked, this, &LabelPrintDialog::print);

    // Comes after all widgets exist, since refresh() touches the preview, the error label and the
    // print button. The stored template may arrive later, so refresh() shows the default one in
    // the meantime.
    loadTemplate();
    refresh();
}

void LabelPrintDialog::buildChoices()
{
    auto *grid = new FormGrid(2, this);
    m_template = new SelectInput;
    m_template->setObjectName(QStringLiteral("labelTemplate"));
    QList<SelectOption> options;
    for (const LabelTemplate &t : labelTemplates())
        options.append({ t.code, t.name, false });
    m_template->setOptions(options);
    // Set before valueChanged is connected below, so the default is not saved as if the user had
    // picked it. It takes the first option, so labelTemplates() must not be empty.
    m_template->setValue(options.first().value);
    Overlay::markAutofocus(m_template);
    auto *templateField = new Field(texts::labels::template_(), m_template);
    grid->addField(templateField, 2);
    connect(m_template, &SelectInput::valueChanged, this, [this] {
        saveTemplate();
        refresh();
    });

    m_copies = new Stepper;
    m_copies->setObjectName(QStringLiteral("labelCopies"));
    m_copies->setLabel(texts::labels::copies());
    m_copies->setMinimum(1);
    // copies() clamps to the same 1 to 100; change both together.
    m_copies->setMaximum(100);
    m_copies->setValue(QStringLiteral("1"));
    grid->addField(new Field(texts::labels::copies(), m_copies));
    m_start = new Stepper;
    m_start->setObjectName(QStringLiteral("labelStart"));
    m_start->setLabel(texts::labels::start());
    // No maximum here: it depends on the template, and refresh() sets it.
    m_start->setMinimum(1);
    m_start->setValue(QStringLiteral("1"));
    m_startField = new Field(texts::labels::start(), m_start);
    grid->addField(m_startField);
    connect(m_copies, &Stepper::valueChanged, this, &LabelPrintDialog::refresh);
    connect(m_start, &Stepper::valueChanged, this, &LabelPrintDialog::refresh);
    addBodyWidget(grid);

    m_holds = new QLabel(this);
    m_holds->setObjectName(QStringLiteral("labelHolds"));
    m_holds->setProperty("tone", QStringLiteral("muted"));
    m_holds->setFont(Theme::smallFont());
    m_holds->setWordWrap(true);
    addBodyWidget(m_holds);

    const std::optional<qint64> userId = m_context.session.userId();
    m_printer = new PrinterChoice(m_context.storage, userId, QStringLiteral("labels"), this);
    addBodyWidget(new Field(texts::labels::printer(), m_printer));
    connect(m_printer, &PrinterChoice::targetChanged, this, &LabelPrintDialog::refresh);
}

void LabelPrintDialog::buildPreview()
{
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("labelPreview"));
    m_preview->setAccessibleName(texts::labels::preview());
    m_preview->setAlignment(Qt::AlignCenter);
    // A fixed height keeps the dialog from jumping when the template changes or an error clears
    // the picture; previewOf() scales to the same height.
    m_preview->setFixedHeight(previewHeight);
    addBodyWidget(m_preview);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("labelSummary"));
    m_summary->setProperty("tone", QStringLiteral("muted"));
    m_summary->setFont(Theme::smallFont());
    m_summary->setWordWrap(true);
    addBodyWidget(m_summary);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("labelError"));
    m_error->setProperty("tone", QStringLiteral("danger"));
    m_error->setWordWrap(true);
    m_error->hide();
    addBodyWidget(m_error);
}

void LabelPrintDialog::loadTemplate()
{
    if (!m_context.storage) {
        // Runs inside the constructor, when nobody can be connected to loaded() yet, so the flag
        // alone marks it.
        m_loaded = true;
        return;
    }
    const QString key = templateKey(m_context.session.userId());
    m_context.storage->run(
        this, m_templateTicket, [key](Database &db) { return getSetting(db, key).value_or(QString()); },
        [this](const QString &code) {
            m_loaded = true;
            if (!code.isEmpty()) {
                // The stored code goes through labelTemplate() first, so the control gets the code
                // of the template found by that lookup and not the raw setting.
                m_template->setValue(labelTemplate(code).code);
                refresh();
            }
            Q_EMIT loaded();
        },
        [this](const QString &) {
            // A failed read is not reported: the default template stays, and loading still counts
            // as finished.
            m_loaded = true;
            Q_EMIT loaded();
        });
}

// The choice applies to this dialog even if saving fails; the user then just gets a notice.
void LabelPrintDialog::saveTemplate()
{
    if (!m_context.storage)
        return;
    const QString key = templateKey(m_context.session.userId());
    const QString code = m_template->value();
    m_context.storage->run(
        this, [key, code](Database &db) { setSetting(db, key, code); }, [] {},
        [this](const QString &message) { notify(this, message, NotifyLevel::Error); });
}

LabelTemplate LabelPrintDialog::chosenTemplate() const
{
    return labelTemplate(m_template->value());
}

int LabelPrintDialog::copies() const
{
    return stepperValue(m_copies, 1, 100);
}

// A template that is not a sheet starts at 1, whatever the hidden stepper still holds from a sheet
// chosen before. On a sheet of 24 the value is held within 1 to 24.
int LabelPrintDialog::startPosition() const
{
    const LabelTemplate t = chosenTemplate();
    return t.isSheet() ? stepperValue(m_start, 1, t.perPage()) : 1;
}

QList<LabelItem> LabelPrintDialog::labels() const
{
    return expandLabels(m_items, copies());
}

// Used for the preview's check. With an incomplete target, or when no printer object can be made,
// the fallback keeps the preview working.
int LabelPrintDialog::printerDpiNow() const
{
    const PrintTarget target = m_printer->target();
    if (!target.isComplete())
        return fallbackDpi;
    const std::unique_ptr<QPrinter> printer = makePrinter(target, chosenTemplate().pageMm);
    return printer ? printerDpi(*printer) : fallbackDpi;
}

void LabelPrintDialog::refresh()
{
    const LabelTemplate t = chosenTemplate();
    m_holds->setText(t.holds);
    m_startField->setVisible(t.isSheet());
    // Follows the template: the last start position is the number of labels on one page.
    m_start->setMaximum(t.perPage());
    const QList<LabelItem> all = labels();
    int withoutCode = 0;
    // Counts items, not printed labels: one item without a barcode in ten copies counts as 1.
    for (const LabelItem &item : std::as_const(m_items))
        withoutCode += item.barcode.trimmed().isEmpty() ? 1 : 0;
    try {
        // An AppError thrown in this block ends in the handler below, which clears the preview and
        // blocks printing. The next change that lays out without one hides the error and enables
        // the button again.
        const LabelSheet sheet(t, all, startPosition(), printerDpiNow());
        QString summary = texts::labels::summary(sheet.labelCount(), sheet.pageCount());
        if (withoutCode > 0)
            summary += QStringLiteral(". ") + texts::labels::noBarcode(withoutCode);
        m_summary->setText(summary);
        m_preview->setPixmap(previewOf(sheet, devicePixelRatioF()));
        m_error->hide();
        m_print->setEnabled(!all.isEmpty());
    } catch (const AppError &e) {
        m_summary->setText(QString());
        m_preview->clear();
        m_error->setText(e.message());
        m_error->show();
        m_print->setEnabled(false);
    }
}

bool LabelPrintDialog::print()
{
    const PrintTarget target = m_printer->target();
    const LabelTemplate t = chosenTemplate();
    const QList<LabelItem> all = labels();
    const int start = startPosition();
    // The values are captured by copy and the sheet is built inside the job, because the
    // resolution is known once printTo() hands over the printer. An AppError is turned into text
    // here, so it does not pass through printTo().
    PrintJob job { t.pageMm, [t, all, start](QPrinter &printer, QString *error) {
                      try {
                          const LabelSheet sheet(t, all, start, printerDpi(printer));
                          return sheet.paint(printer, error);
                      } catch (const AppError &e) {
                          if (error)
                              *error = e.message();
                          return false;
                      }
                  } };
    QString error;
    // On failure the dialog stays open with the reason shown, so another printer can be chosen and
    // the print tried again.
    if (!printTo(target, job, &error)) {
        m_error->setText(error);
        m_error->show();
        return false;
    }
    notify(this, texts::labels::sent(int(all.size())));
    // Emitted last, as openLabelPrint() answers it with deleteLater(); the deletion is deferred,
    // so returning from here still works.
    Q_EMIT printed(int(all.size()));
    return true;
}

// Returns null when there are no items, after a notice. Otherwise the dialog deletes itself once
// closed or printed, so the caller must not delete it or keep the plain pointer beyond that.
LabelPrintDialog *openLabelPrint(const PageContext &context, const QList<LabelItem> &items, QWidget *owner)
{
    if (items.isEmpty()) {
        notify(owner, texts::labels::nothing(), NotifyLevel::Warn);
        return nullptr;
    }
    auto *dialog = new LabelPrintDialog(context, items, owner);
    QObject::connect(dialog, &LabelPrintDialog::closed, dialog, &QObject::deleteLater);
    QObject::connect(dialog, &LabelPrintDialog::printed, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}
