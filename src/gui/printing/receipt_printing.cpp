/*
 * Reads a receipt and the settings it prints with in one storage job, then either opens a preview
 * or prints at once. Both entry points go through readForPrint, rowsOf and receiptJob, so the
 * previewed sheet and the directly printed one are built from the same rows in the same way. The
 * job only gathers plain data; widgets, the printer list and painting are left to the callback
 * that receives it.
 */
#include "gui/printing/receipt_printing.h"

#include "core/base/texts.h"
#include "core/storage/receipt_print_queries.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/popups/toast_host.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReceiptPrint, "qelbo.receipt.print")

namespace {

// Everything a printed receipt needs, read in one job.
struct ReceiptForPrint {
    std::optional<PrintedReceipt> receipt;
    ShopDetails details;
    // The remembered printer as stored text, parsed only in afterPosting; openPreview leaves it
    // alone, because PrinterChoice is given the storage and the user instead.
    std::optional<QString> target;
    ReceiptPaper paper = ReceiptPaper::Roll80;
};

ReceiptForPrint readForPrint(Database &db, ReceiptDocument document, std::optional<qint64> userId)
{
    ReceiptForPrint data;
    // The id has a meaning only together with its kind, which decides the query that gets it.
    data.receipt = document.kind == ReceiptDocument::Kind::Sale ? saleReceipt(db, document.id)
                                                                : returnReceipt(db, document.id);
    data.details = shopDetails(db);
    data.target = getSetting(db, printTargets::settingKey(QString(kReceiptPurpose), userId));
    // With no paper stored, the fallback text matches neither "58" nor "a4", so the 80 mm roll is
    // chosen.
    data.paper = receiptPaperFromCode(getSetting(db, receiptPaperKey(userId)).value_or(QString()));
    return data;
}

// The receipt must be present: it is dereferenced here without a check, so both callers test it
// first.
QList<ReceiptRow> rowsOf(const Session &session, const ReceiptForPrint &data)
{
    const ReceiptShop shop { session.shop.value(QLatin1String("name")).toString(), data.details.address,
        data.details.inn };
    return receiptRows(shop, *data.receipt);
}

// The option values are the stored codes themselves, so what the control emits can go straight to
// receiptPaperFromCode.
SegmentedControl *paperControl(ReceiptPaper paper)
{
    auto *control = new SegmentedControl;
    control->setLabel(texts::slip::paper());
    control->setOptions({ { receiptPaperCode(ReceiptPaper::Roll58), texts::slip::roll58() },
        { receiptPaperCode(ReceiptPaper::Roll80), texts::slip::roll80() },
        { receiptPaperCode(ReceiptPaper::A4), texts::slip::a4() } });
    control->setValue(receiptPaperCode(paper));
    return control;
}

void rememberPaper(QWidget *from, Storage *storage, std::optional<qint64> userId, ReceiptPaper paper)
{
    // Without a user the chosen paper lasts only as long as this preview.
    if (!userId)
        return;
    const QString key = receiptPaperKey(userId);
    const QString code = receiptPaperCode(paper);
    storage->run(
        from, [key, code](Database &db) { setSetting(db, key, code); }, [] {},
        [from](const QString &error) {
            notify(from, texts::printing::choiceNotSaved(error), NotifyLevel::Error);
        });
}

void openPreview(QWidget *owner, Storage *storage, const Session &session, const ReceiptForPrint &data,
    const std::function<void(PrintPreview *)> &done)
{
    // The rows are built once and copied into the handler below, so another paper means a new
    // layout but no second read of the database.
    const QList<ReceiptRow> rows = rowsOf(session, data);
    auto *choice = new PrinterChoice(storage, session.userId(), QString(kReceiptPurpose));
    auto *preview
        = new PrintPreview(owner, texts::slip::previewTitle(), choice, receiptJob(data.paper, rows));
    SegmentedControl *paper = paperControl(data.paper);
    preview->bodyLayout()->insertWidget(1, new Field(texts::slip::paper(), paper));
    const std::optional<qint64> userId = session.userId();
    // Connected after paperControl has set the initial value, so merely opening the preview does
    // not write the setting back.
    QObject::connect(paper, &SegmentedControl::valueChanged, preview,
        [preview, storage, userId, rows](const QString &code) {
            const ReceiptPaper chosen = receiptPaperFromCode(code);
            preview->setJob(receiptJob(chosen, rows));
            rememberPaper(preview, storage, userId, chosen);
        });
    // The preview is hidden at once but deleted later, since this runs inside a signal the preview
    // itself is emitting.
    const auto close = [preview] {
        preview->hide();
        preview->deleteLater();
    };
    QObject::connect(preview, &Overlay::closeRequested, preview, close);
    QObject::connect(preview, &PrintPreview::printed, preview, close);
    preview->open();
    // An empty std::function throws when called, and done is empty by default.
    if (done)
        done(preview);
}

} // namespace

QString receiptPaperKey(std::optional<qint64> userId)
{
    return printTargets::settingKey(QStringLiteral("receipt_paper"), userId);
}

namespace receiptPrinting {

void preview(QWidget *owner, Storage *storage, const Session &session, ReceiptDocument document,
    const std::function<void(PrintPreview *)> &done)
{
    if (!storage)
        return;
    const std::optional<qint64> userId = session.userId();
    // The callbacks run after this function may have returned, so they hold copies of the session
    // and of done, not references.
    storage->run(
        owner, [document, userId](Database &db) { return readForPrint(db, document, userId); },
        [owner, storage, session, done](const ReceiptForPrint &data) {
            // A missing document is not a job failure: it arrives here as a successful read with
            // an empty receipt.
            if (!data.receipt) {
                notify(owner, texts::slip::notLoaded(texts::slip::notFound()), NotifyLevel::Error);
                return;
            }
            openPreview(owner, storage, session, data, done);
        },
        [owner](const QString &error) { notify(owner, texts::slip::notLoaded(error), NotifyLevel::Error); });
}

void afterPosting(QWidget *owner, Storage *storage, const Session &session, ReceiptDocument document)
{
    if (!storage)
        return;
    const std::optional<qint64> userId = session.userId();
    storage->run(
        owner, [document, userId](Database &db) { return readForPrint(db, document, userId); },
        [owner, session, document](const ReceiptForPrint &data) {
            // The switch is read in the same job as the receipt, so it can be tested only now. A
            // missing receipt ends quietly here, unlike in preview.
            if (!data.details.print_after_sale || !data.receipt)
                return;
            // Empty both when nothing was remembered and when the stored text cannot be parsed;
            // either way the fallback below applies.
            const std::optional<PrintTarget> stored
                = data.target ? PrintTarget::fromText(*data.target) : std::nullopt;
            const QStringList printers = systemPrinterNames();
            // The remembered target wins, then the first printer the system lists, then a PDF
            // file. With nothing remembered and printers A and B listed, A is used. The isEmpty
            // test must come before first(), which needs a non-empty list.
            const PrintTarget target = stored ? *stored
                : printers.isEmpty()          ? PrintTarget::pdfFile({})
                                              : PrintTarget::printer(printers.first());
            QString error;
            if (!printTo(target, receiptJob(data.paper, rowsOf(session, data)), &error)) {
                qCWarning(lcReceiptPrint).noquote()
                    << "receipt of document" << document.id << "not printed:" << error;
                notify(owner, error, NotifyLevel::Error);
                return;
            }
            notify(owner,
                target.isPdf() ? texts::printing::savedToFile(target.pdfPath) : texts::printing::sent(),
                NotifyLevel::Info);
        },
        [owner](const QString &error) { notify(owner, texts::slip::notLoaded(error), NotifyLevel::Error); });
}

} // namespace receiptPrinting
