/*
 * Turns a print target into a stored string, a drop-down entry or a ready QPrinter, and runs the
 * widget through which a user picks one. The widget opens on a fallback target; an asynchronous
 * load may then replace it with the remembered one, unless a choice was made in the meantime.
 * m_target is the single source: fillOptions() and showTarget() draw the controls from it and
 * save() writes it out. makePrinter() stands apart from the widget and checks the target anew on
 * each call, so a remembered printer that has gone is refused there.
 */
#include "gui/printing/printer_choice.h"

#include "core/base/texts.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"

#include "gui/kit/display/elided_label.h"
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPrinterPrefix = QStringLiteral("printer:");
const QString kPdfPrefix = QStringLiteral("pdf:");
// The value of the file's entry in the drop-down: no printer name can clash with it, since every
// printer's value carries the prefix.
const QString kPdfValue = QStringLiteral("pdf");

// The file's path is left out: all PDF targets share one entry, and the path shows on the row
// below.
QString optionValue(const PrintTarget &target)
{
    return target.isPdf() ? kPdfValue : kPrinterPrefix + target.printerName;
}

void setPage(QPrinter &printer, QSizeF pageMm)
{
    // A roll is narrower than it is long and a label often wider: the page keeps the sides it is
    // given, so the orientation follows them instead of turning a label on its side. The size itself
    // is given upright, since a landscape layout turns whatever size it holds.
    const QSizeF upright(
        std::min(pageMm.width(), pageMm.height()), std::max(pageMm.width(), pageMm.height()));
    // ExactMatch keeps the custom size from being swapped for a standard one of nearly the same
    // dimensions.
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // A 58 x 40 label is stored as 40 x 58 and turned to landscape, which makes it 58 wide again;
    // an 80 x 200 roll stays portrait. A square page counts as portrait.
    const auto orientation
        = pageMm.width() > pageMm.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

} // namespace

QString PrintTarget::toText() const
{
    return isPdf() ? kPdfPrefix + pdfPath : kPrinterPrefix + printerName;
}

std::optional<PrintTarget> PrintTarget::fromText(const QString &text)
{
    // Just the leading prefix is cut, so colons later in the text survive: "pdf:C:/a.pdf" gives
    // "C:/a.pdf". An empty remainder still parses, giving a target for which isComplete() is
    // false.
    if (text.startsWith(kPdfPrefix))
        return pdfFile(text.mid(kPdfPrefix.size()));
    if (text.startsWith(kPrinterPrefix))
        return printer(text.mid(kPrinterPrefix.size()));
    return std::nullopt;
}

std::unique_ptr<QPrinter> makePrinter(const PrintTarget &target, QSizeF pageMm, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<QPrinter>();
    };
    // Written as a negated test so that NaN sides are refused along with zero and negative ones.
    if (!(pageMm.width() > 0 && pageMm.height() > 0))
        return fail(texts::printing::noPage());
    if (!target.isComplete())
        return fail(target.isPdf() ? texts::printing::noPdfPath() : texts::printing::noPrinter());
    std::unique_ptr<QPrinter> printer;
    if (target.isPdf()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target.pdfPath);
    } else {
        // The system is asked at the time of the call, since a printer remembered earlier may have
        // been removed since.
        const QPrinterInfo info = QPrinterInfo::printerInfo(target.printerName);
        if (info.isNull())
            return fail(texts::printing::printerGone(target.printerName));
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    setPage(*printer, pageMm);
    return printer;
}

int printerDpi(const QPrinter &printer)
{
    return printer.resolution();
}

QStringList systemPrinterNames()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // Without a default printer, or with one missing from the list, nothing is removed and the
    // system's order stands.
    if (names.removeOne(preferred))
        names.prepend(preferred);
    return names;
}

QString printTargets::settingKey(const QString &purpose, std::optional<qint64> userId)
{
    // User 7 and purpose "labels" give "print.labels.7". A missing user maps to 0, though load()
    // and save() both return before building a key in that case.
    return QStringLiteral("print.") + purpose + u'.' + QString::number(userId.value_or(0));
}

PrinterChoice::PrinterChoice(
    Storage *storage, std::optional<qint64> userId, const QString &purpose, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_userId(userId)
    , m_purpose(purpose)
    , m_select(new SelectInput(this))
    , m_path(new ElidedLabel(this))
    , m_otherFile(new Button(Button::Variant::Link, texts::printing::otherFile(), this))
    , m_target(fallbackTarget())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::gap3xs);
    column->addWidget(m_select);
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(Theme::gapSm);
    m_path->setProperty("tone", QStringLiteral("muted"));
    m_path->setTextInteractionFlags(Qt::NoTextInteraction);
    // A long path gives way in its middle beside the link, and shows whole under the pointer.
    m_path->setElideMode(Qt::ElideMiddle);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_otherFile);
    column->addLayout(fileRow);
    m_select->setAccessibleName(texts::printing::printer());
    // The options go in before showTarget() selects one of them, and the signals are connected
    // after both, so setting up the first value cannot reach applyChosen() and be saved as a
    // choice.
    fillOptions();
    showTarget();
    connect(m_select, &SelectInput::valueChanged, this, &PrinterChoice::applyChosen);
    connect(m_otherFile, &QAbstractButton::clicked, this, &PrinterChoice::choosePdfPath);
    // Comes last because the result is applied to the controls built above.
    load();
}

PrintTarget PrinterChoice::fallbackTarget()
{
    const QStringList names = systemPrinterNames();
    // With no printers installed the target is a file without a path, which makePrinter() refuses
    // until a path is picked.
    return names.isEmpty() ? PrintTarget::pdfFile({}) : PrintTarget::printer(names.first());
}

void PrinterChoice::fillOptions()
{
    QList<SelectOption> options;
    const QStringList names = systemPrinterNames();
    for (const QString &name : names)
        options.append({ kPrinterPrefix + name, name, false });
    // A remembered printer that is switched off or gone stays visible, so the user sees what is
    // chosen and why the job does not go out.
    if (!m_target.isPdf() && !m_target.printerName.isEmpty() && !names.contains(m_target.printerName))
        options.append(
            { optionValue(m_target), texts::printing::printerAbsent(m_target.printerName), false });
    options.append({ kPdfValue, texts::printing::pdfFile(), false });
    m_select->setOptions(options);
}

void PrinterChoice::showTarget()
{
    m_select->setValue(optionValue(m_target));
    const bool pdf = m_target.isPdf();
    m_path->setVisible(pdf);
    m_otherFile->setVisible(pdf);
    m_path->setText(m_target.pdfPath.isEmpty() ? texts::printing::noPdfPath() : m_target.pdfPath);
    m_otherFile->setText(
        m_target.pdfPath.isEmpty() ? texts::printing::chooseFile() : texts::printing::otherFile());
}

void PrinterChoice::setTarget(const PrintTarget &target)
{
    // Marks the target as chosen, so a load still under way will not overwrite it when its result
    // arrives.
    m_touched = true;
    m_target = target;
    // The list is rebuilt before the value is shown because the new target may be an absent
    // printer that needs its own entry.
    fillOptions();
    showTarget();
    save();
}

void PrinterChoice::applyChosen(const QString &value)
{
    if (value == kPdfValue) {
        // A target made by PrintTarget::printer() has no path, so switching from a printer to the
        // file leads to the save dialog below; a file target keeps the path it has.
        if (!m_target.isPdf())
            m_target = PrintTarget::pdfFile(m_target.pdfPath);
        m_touched = true;
        showTarget();
        // A file without a path is not saved here: choosePdfPath() saves through setTarget() once
        // a path is given. If the dialog is cancelled, the widget stays on the file entry and the
        // stored setting keeps its earlier value.
        if (m_target.pdfPath.isEmpty())
            choosePdfPath();
        else
            save();
    } else {
        setTarget(PrintTarget::printer(value.mid(kPrinterPrefix.size())));
    }
    Q_EMIT targetChanged(m_target);
}

void PrinterChoice::choosePdfPath()
{
    // With no path yet, the suggestion is the purpose itself, such as "labels.pdf".
    const QString suggested
        = m_target.pdfPath.isEmpty() ? m_purpose + QStringLiteral(".pdf") : m_target.pdfPath;
    const QString path
        = SaveFileDialog::ask(window(), texts::printing::pdfTitle(), suggested, texts::printing::pdfFilter());
    if (path.isEmpty())
        return;
    // The extension is compared without regard to case: "a.PDF" stays as it is, while "a" becomes
    // "a.pdf".
    setTarget(PrintTarget::pdfFile(
        path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf")));
    Q_EMIT targetChanged(m_target);
}

void PrinterChoice::load()
{
    // With no user or storage there is nothing to read. This ends inside the constructor without
    // emitting loaded(), so callers should check isLoaded() before waiting for the signal.
    if (!m_storage || !m_userId) {
        m_loaded = true;
        return;
    }
    const QString key = printTargets::settingKey(m_purpose, m_userId);
    m_storage->run(
        this, [key](Database &db) { return getSetting(db, key); },
        [this](const std::optional<QString> &text) {
            m_loaded = true;
            const std::optional<PrintTarget> stored = text ? PrintTarget::fromText(*text) : std::nullopt;
            // The stored target gives way to one chosen while the query ran. One equal to the
            // fallback is skipped too, sparing listeners a needless rebuild. Unreadable text
            // counts as nothing stored.
            if (stored && !m_touched && *stored != m_target) {
                m_target = *stored;
                fillOptions();
                showTarget();
                Q_EMIT targetChanged(m_target);
            }
            // Emitted after targetChanged, so whoever waits for it finds the final target in
            // place.
            Q_EMIT loaded();
        },
        [this](const QString &error) {
            // A failed read also counts as loaded: the current target stays usable and those
            // waiting are released.
            m_loaded = true;
            notify(this, texts::printing::choiceNotLoaded(error), NotifyLevel::Error);
            Q_EMIT loaded();
        });
}

void PrinterChoice::save()
{
    if (!m_storage || !m_userId)
        return;
    // Key and value are taken before the job is queued and captured by copy, so a later change of
    // m_target cannot alter what this save writes.
    const QString key = printTargets::settingKey(m_purpose, m_userId);
    const QString value = m_target.toText();
    m_storage->run(
        this, [key, value](Database &db) { setSetting(db, key, value); }, [] {},
        [this](const QString &error) {
            notify(this, texts::printing::choiceNotSaved(error), NotifyLevel::Error);
        });
}
