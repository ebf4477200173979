/*
 * Takes one file through two storage jobs, with the user's decision between them. start() reads
 * and previews it in the first job; showPreview() fills the preview box and enables the import
 * button; runImport() hands the same parsed table to the second job. m_stage moves from Reading
 * through Preview and Running to Done, and runImport(), setProgress(), cancel() and finish() check
 * it, so that a late call finds nothing to do. Cancelling a running import goes through
 * m_cancelFlag, an atomic shared with the job. Success, failure and cancelling all end in
 * finish().
 */
#include "gui/settings/import_dialog.h"

#include "core/base/texts.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/key_value_row.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/settings_parts.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcImport, "qelbo.import")

namespace {

// The table and the preview worked out from it travel back as one value. The table is shared and
// const, so the dialog and the import job can hold the same rows without copying them.
struct ReadResult {
    std::shared_ptr<const ImportTable> table;
    ImportPreview preview;
};

using Facts = QList<std::pair<QString, QString>>;

// What the file is: its name and format, and for CSV the encoding and delimiter found.
Facts fileFacts(const ImportTable &file, const QString &path)
{
    Facts facts { { texts::exchange::file(), QFileInfo(path).fileName() },
        { texts::exchange::format(), file.format } };
    if (file.format == QLatin1String("CSV")) {
        facts.append({ texts::exchange::encoding(), file.encoding });
        facts.append({ texts::exchange::delimiter(), texts::exchange::delimiterName(file.delimiter) });
    }
    return facts;
}

// What the import would do: the products it creates, then each reason a row is skipped or refused
// that some row has; a refusal lists its first records.
Facts outcomeFacts(const ImportPreview &preview)
{
    struct Counted {
        QString label;
        qsizetype count;
        const QList<qsizetype> *records; // null where the rows are only counted
    };
    // The order here is the order on screen. The pointers reach into preview, so they are good
    // only while this call lasts.
    const Counted counted[] = {
        { texts::exchange::skippedNoTitle(), preview.noTitle, nullptr },
        { texts::exchange::skippedStored(), preview.barcodeStored, nullptr },
        { texts::exchange::skippedRepeated(), preview.barcodeRepeated, nullptr },
        { texts::exchange::refusedTextTooLong(), preview.textTooLong, &preview.textTooLongRecords },
        { texts::exchange::refusedQtyTooLarge(), preview.qtyTooLarge, &preview.qtyTooLargeRecords },
        { texts::exchange::priceNotNumber(), preview.priceNotNumber, &preview.priceNotNumberRecords },
        { texts::exchange::qtyNotNumber(), preview.qtyNotNumber, &preview.qtyNotNumberRecords },
    };
    Facts facts { { texts::exchange::willCreate(), QString::number(preview.toCreate) } };
    for (const Counted &c : counted) {
        // With 12 products to create, 3 rows without a title and the other counts at 0, the result
        // is two facts; the line of products to create is there even at 0.
        if (c.count > 0)
            facts.append({ c.label,
                c.records ? texts::exchange::records(*c.records, c.count) : QString::number(c.count) });
    }
    return facts;
}

// The first shown rows of the file as read, blanks folded, none editable.
QStandardItemModel *firstRowsModel(const ImportTable &file, qsizetype shown, QObject *parent)
{
    auto *model = new QStandardItemModel(0, int(file.columns.size()), parent);
    model->setHorizontalHeaderLabels(file.columns);
    for (qsizetype r = 0; r < shown; ++r) {
        QList<QStandardItem *> items;
        for (qsizetype c = 0; c < file.columns.size(); ++c) {
            // simplified() makes one line of a cell: a text with a line break and double spaces
            // comes out with single spaces between its words.
            auto *item = new QStandardItem(file.value(r, c).simplified());
            item->setEditable(false);
            items.append(item);
        }
        model->appendRow(items);
    }
    return model;
}

} // namespace

// Builds the three body parts, status, preview and progress, with the last two hidden; the later
// steps show and hide them rather than create new ones. The cancel flag is a shared_ptr because
// the import job keeps a copy that may outlive the dialog.
ImportDialog::ImportDialog(
    QWidget *owner, Storage *storage, const QString &path, std::optional<qint64> userId)
    : Modal(owner, texts::exchange::importTitle())
    , m_storage(storage)
    , m_path(path)
    , m_userId(userId)
    , m_cancelFlag(std::make_shared<std::atomic_bool>(false))
{
    setObjectName(QStringLiteral("importDialog"));

    m_status = settings_parts::mutedLabel(texts::exchange::reading(), this);
    addBodyWidget(m_status);

    m_previewBox = new QWidget(this);
    m_previewBox->setLayout(new QVBoxLayout);
    m_previewBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_previewBox->layout()->setSpacing(0);
    m_previewBox->hide();
    addBodyWidget(m_previewBox);

    m_progressBox = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progressBox);
    progress->setContentsMargins(0, Theme::gap2xs, 0, 0);
    progress->setSpacing(Theme::gapSm);
    m_bar = new QProgressBar(m_progressBox);
    m_bar->setObjectName(QStringLiteral("importProgress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    m_count = settings_parts::mutedLabel(QString(), m_progressBox);
    m_count->setObjectName(QStringLiteral("importCount"));
    progress->addWidget(m_bar);
    progress->addWidget(m_count);
    m_progressBox->hide();
    addBodyWidget(m_progressBox);

    m_cancel = new Button(texts::common::cancel(), this);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    m_import = new Button(Button::Variant::Primary, texts::exchange::start(), this);
    m_import->setObjectName(QStringLiteral("importStart"));
    m_import->setEnabled(false);
    addAction(m_cancel);
    addAction(m_import);

    connect(m_cancel, &QPushButton::clicked, this, &ImportDialog::cancel);
    connect(m_import, &QPushButton::clicked, this, &ImportDialog::runImport);
    // Escape or a click beside the dialog closes it before the import starts; once it runs, they would
    // take back every record written so far, so only "Отмена" can, after asking.
    connect(this, &Overlay::closeRequested, this, [this] {
        if (m_stage != Stage::Running)
            cancel();
    });
}

ImportDialog::~ImportDialog()
{
    // Gone while importing (the window closes): take the import back rather than have the storage
    // thread finish it while the application waits to quit.
    if (m_stage == Stage::Running)
        m_cancelFlag->store(true);
}

QRect ImportDialog::panelGeometry() const
{
    // Wider than a question: the preview shows the file's first rows.
    const QRect area = rect();
    // The width is 92 percent of the overlay's, up to 680: at 1000 wide that gives 680, at 700 it
    // gives 644.
    const int w = qMin(680, int(area.width() * 0.92));
    QLayout *layout = panel()->layout();
    // Wrapped labels grow taller as the panel narrows, so where the layout can tell, the height is
    // asked for at this very width.
    int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    h = qMin(h, area.height() - 32);
    // QRect::center() rounds down, hence the + 1: in an area from 0 and 1000 wide it is 499, and
    // 499 - 340 + 1 puts the panel at 160 with 160 left on the other side.
    return { area.center().x() - w / 2 + 1, area.center().y() - h / 2 + 1, w, h };
}

void ImportDialog::start()
{
    open();
    if (!m_storage)
        return;
    // The reading job gets the path by value and touches nothing of the dialog; its result is
    // taken up in the two callbacks. A failed read ends the dialog through finish() with -1.
    const QString path = m_path;
    m_storage->run(
        this,
        [path](Database &db) {
            auto table = std::make_shared<const ImportTable>(readImportFile(path));
            return ReadResult { table, previewImport(db, *table) };
        },
        [this](const ReadResult &result) {
            // Set first, because showPreview() reads the table through m_file.
            m_file = result.table;
            showPreview(result.preview);
        },
        [this](const QString &error) { finish(error, NotifyLevel::Error, -1); });
}

void ImportDialog::showPreview(const ImportPreview &preview)
{
    m_stage = Stage::Preview;
    m_preview = preview;
    m_status->hide();
    auto *layout = qobject_cast<QVBoxLayout *>(m_previewBox->layout());
    addFacts(layout, fileFacts(*m_file, m_path) + outcomeFacts(preview));
    if (!preview.hasTitleColumn) {
        QLabel *warning = settings_parts::mutedLabel(texts::exchange::noTitleColumn(), m_previewBox);
        warning->setProperty("tone", QStringLiteral("warn"));
        layout->addSpacing(Theme::gapXs);
        layout->addWidget(warning);
    }
    // A file without rows or columns gets no table, and previewTable() then stays null.
    if (!m_file->rows.isEmpty() && !m_file->columns.isEmpty())
        addFirstRows(layout);
    m_previewBox->show();
    m_import->setEnabled(true);
    relayout();
    qCInfo(lcImport).noquote() << "preview of" << QFileInfo(m_path).fileName() << "shown:" << preview.toCreate
                               << "to create,"
                               << preview.noTitle + preview.barcodeStored + preview.barcodeRepeated
            + preview.textTooLong + preview.qtyTooLarge
                               << "to skip";
    Q_EMIT previewShown();
}

void ImportDialog::addFacts(QVBoxLayout *layout, const QList<std::pair<QString, QString>> &facts)
{
    for (const auto &[label, value] : facts) {
        auto *row = new KeyValueRow(label, value, m_previewBox);
        row->labelWidget()->setProperty("tone", QStringLiteral("muted"));
        layout->addWidget(row);
    }
}

void ImportDialog::addFirstRows(QVBoxLayout *layout)
{
    // A file of 3 rows shows all 3; one of 200 shows kPreviewRows, which is 5.
    const qsizetype shown = qMin<qsizetype>(kPreviewRows, m_file->rows.size());
    layout->addSpacing(Theme::gap);
    layout->addWidget(settings_parts::mutedLabel(
        texts::exchange::firstRows(shown, m_file->rows.size()), m_previewBox, true));
    layout->addSpacing(Theme::gapXs);
    m_table = new DataTable(m_previewBox);
    m_table->setObjectName(QStringLiteral("importPreviewTable"));
    m_table->setModel(firstRowsModel(*m_file, shown, m_previewBox));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setMaximumSectionSize(220);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Comes before the height is read below: the scroll bar's share is added to the height fitted
    // to the rows.
    m_table->fitHeightToRows();
    // Room for the horizontal scroll bar that a wide file needs.
    m_table->setFixedHeight(m_table->height() + m_table->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(m_table);
}

void ImportDialog::runImport()
{
    // The stage leaves Preview right after this check, so a second click returns here. m_storage
    // is a QPointer and reads null once the storage is gone.
    if (m_stage != Stage::Preview || !m_storage)
        return;
    // Set before setProgress() below, which ignores calls in any other stage.
    m_stage = Stage::Running;
    m_import->hide();
    m_previewBox->hide();
    m_status->setText(texts::exchange::running());
    m_status->show();
    m_progressBox->show();
    setProgress(0, m_file->rows.size());
    relayout();

    ImportControl control;
    // The same atomic that cancel() and the destructor set; the shared_ptr keeps it alive for the
    // job after the dialog is deleted.
    control.cancel = m_cancelFlag;
    // Called on the storage thread: the numbers travel to the window's thread, where the dialog, if it
    // is still there, shows them.
    QPointer<ImportDialog> self(this);
    control.progress = [self](qsizetype done, qsizetype total) {
        QMetaObject::invokeMethod(
            qApp,
            [self, done, total] {
                // Tested here rather than on the storage thread: the dialog is deleted on this
                // thread, so it cannot vanish between the test and the call.
                if (self)
                    self->setProgress(done, total);
            },
            Qt::QueuedConnection);
    };
    // Copies for the job to capture, so that it does not read the dialog's members from the
    // storage thread.
    const std::shared_ptr<const ImportTable> file = m_file;
    const std::optional<qint64> userId = m_userId;
    m_storage->run(
        this, [file, userId, control](Database &db) { return importProducts(db, *file, userId, control); },
        [this](qsizetype created) { finish(texts::settings::imported(created), NotifyLevel::Info, created); },
        [this](const QString &error) {
            // Both must hold: an import that fails for another reason after the user has cancelled
            // is still reported as an error. The comparison needs the storage to pass on the
            // exception's what() text unchanged.
            if (m_cancelFlag->load() && error == QString::fromLatin1(ImportCancelled().what()))
                finish(texts::exchange::cancelled(), NotifyLevel::Info, -1);
            else
                finish(error, NotifyLevel::Error, -1);
        });
}

void ImportDialog::cancel()
{
    switch (m_stage) {
    case Stage::Reading:
    case Stage::Preview:
        // Nothing is written before the import starts; a read still running is dropped with us.
        finish(QString(), NotifyLevel::Info, -1);
        break;
    case Stage::Running:
        if (m_askingCancel)
            break;
        m_askingCancel = true;
        confirm(this, texts::exchange::confirmCancel(), [this](bool yes) {
            m_askingCancel = false;
            // The import may have ended while the question stood open; then the answer changes
            // nothing.
            if (yes && m_stage == Stage::Running) {
                // This only asks the job to stop. The stage stays Running until a callback of the
                // job calls finish(), so a job that had already completed still reports its
                // products.
                m_cancelFlag->store(true);
                m_cancel->setEnabled(false);
            }
        });
        break;
    case Stage::Done:
        break;
    }
}

void ImportDialog::setProgress(qsizetype done, qsizetype total)
{
    // Progress calls are queued, so some can arrive after finish() and are dropped here.
    if (m_stage != Stage::Running)
        return;
    // QProgressBar shows an endless busy bar for the range 0 to 0, so a total of 0 becomes the
    // range 0 to 1.
    m_bar->setRange(0, int(qMax<qsizetype>(total, 1)));
    m_bar->setValue(int(done));
    m_count->setText(texts::exchange::progress(done, total));
    Q_EMIT progressed(done, total);
}

void ImportDialog::finish(const QString &toast, NotifyLevel level, qsizetype created)
{
    if (m_stage == Stage::Done)
        return;
    // From here on a further finish(), a late progress call or an answer to the question finds
    // Done and does nothing.
    m_stage = Stage::Done;
    // A question about cancelling has nothing left to cancel.
    if (ConfirmQueue *questions = ConfirmQueue::forWindow(this))
        questions->withdraw(this);
    if (!toast.isEmpty())
        notify(window(), toast, level);
    Q_EMIT finished(created);
    hide();
    // Deferred, because this may be running inside a slot called by the dialog's own button.
    deleteLater();
}
