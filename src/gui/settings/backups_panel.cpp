/*
 * Lists the backup copies of the local storage, makes new ones and restores a chosen one, or
 * writes dumps once the panel is switched to a server. Local work is handed to the backup store,
 * whose signals drive the progress box, the table and the toasts; after a new copy or a failure
 * the list is asked for again. A server dump bypasses the store and runs on its own thread, but
 * uses the same progress box and updateBusy. m_restoring holds the date of the copy being restored
 * and tells a restore from a plain backup.
 */
#include "gui/settings/backups_panel.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/backup_store.h"
#include "core/storage/server_backup.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/empty_state.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/settings_parts.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Shown to the minute in local time, so two copies may read the same; a restore therefore goes by
// the copy's path.
QString whenText(const BackupCopy &copy)
{
    return copy.created.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// One decimal in the Russian way, with a comma.
QString decimal(double value)
{
    return QString::number(value, 'f', 1).replace(u'.', u',');
}

// Kilobytes are rounded up and never shown as 0: an empty file and one of 1024 bytes both give 1,
// one of 1025 bytes gives 2. Larger sizes keep one decimal, so 1572864 bytes are 1,5 megabytes.
QString sizeText(qint64 bytes)
{
    constexpr double kib = 1024.0;
    if (bytes < kib * kib)
        return texts::backups::kilobytes(QString::number(qMax<qint64>(1, (bytes + 1023) / 1024)));
    if (bytes < kib * kib * kib)
        return texts::backups::megabytes(decimal(double(bytes) / (kib * kib)));
    return texts::backups::gigabytes(decimal(double(bytes) / (kib * kib * kib)));
}

// Standard items are editable by default, and a double click would open an editor on the text.
QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

BackupsPanel::BackupsPanel(Storage *storage, const QString &folder, QWidget *parent)
    : QWidget(parent)
    , m_store(new BackupStore(storage, folder, this))
{
    setObjectName(QStringLiteral("backupsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);

    m_create = new Button(Button::Variant::Primary, texts::backups::createNow(), this);
    m_create->setObjectName(QStringLiteral("createBackup"));
    layout->addWidget(m_create, 0, Qt::AlignLeft);

    m_hint = settings_parts::mutedLabel(texts::backups::hint(), this, true);
    m_hint->setObjectName(QStringLiteral("backupsHint"));
    layout->addWidget(m_hint);
    m_where
        = settings_parts::mutedLabel(texts::backups::folder(QDir::toNativeSeparators(folder)), this, true);
    m_where->setObjectName(QStringLiteral("backupsFolder"));
    m_where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_where);

    buildProgress(layout);
    buildList(layout);

    connect(m_create, &QPushButton::clicked, this, [this] {
        if (onServer()) {
            createServerDump();
            return;
        }
        if (m_store->isBusy())
            return;
        // A failed restore leaves its date behind; if it stayed, showStage would describe this new
        // backup as the first step of a restore.
        m_restoring.clear();
        m_store->create();
    });
    connect(m_store, &BackupStore::stageChanged, this, &BackupsPanel::showStage);
    connect(m_store, &BackupStore::busyChanged, this, &BackupsPanel::updateBusy);
    connect(m_store, &BackupStore::progress, m_bar, &QProgressBar::setValue);
    connect(m_store, &BackupStore::listed, this, &BackupsPanel::showCopies);
    connect(m_store, &BackupStore::created, this, [this] {
        notify(this, texts::backups::created(), NotifyLevel::Info);
        m_store->list();
    });
    connect(m_store, &BackupStore::failed, this, [this](const QString &message) {
        notify(this, message, NotifyLevel::Error);
        m_store->list();
    });
    connect(m_store, &BackupStore::restored, this, [this] {
        // Said before the shell goes: the toast belongs to the window and stays on the sign-in screen.
        notify(this, texts::backups::restored(m_restoring), NotifyLevel::Info);
        Q_EMIT restored();
    });
    // Asked for last, when the signals are connected and the table exists to take the answer.
    m_store->list();
}

void BackupsPanel::buildProgress(QVBoxLayout *layout)
{
    m_progressBox = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progressBox);
    progress->setContentsMargins(0, Theme::gap2xs, 0, Theme::gap2xs);
    progress->setSpacing(Theme::gapSm);
    m_status = settings_parts::mutedLabel(QString(), m_progressBox);
    m_status->setObjectName(QStringLiteral("backupStatus"));
    m_bar = new QProgressBar(m_progressBox);
    m_bar->setObjectName(QStringLiteral("backupProgress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    progress->addWidget(m_status);
    progress->addWidget(m_bar);
    m_progressBox->hide();
    layout->addWidget(m_progressBox);
}

void BackupsPanel::buildList(QVBoxLayout *layout)
{
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels(
        { texts::backups::date(), texts::backups::size(), texts::backups::products(), QString() });
    m_table = settings_parts::listTable(m_model, this);
    m_table->setObjectName(QStringLiteral("backupsTable"));
    m_table->setNumberColumns({ 1, 2 });
    // The date of a copy made before a restore carries that mark, and neither it nor the restore
    // button may be cut off; the numbers share what is left.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Otherwise the last column, which holds the restore buttons, would be stretched past its
    // fixed width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(3, QHeaderView::Fixed);

    for (const int column : { 1, 2 })
        m_model->setHeaderData(
            column, Qt::Horizontal, QVariant(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    m_table->hide(); // until the first list arrives
    layout->addWidget(m_table);
    m_empty = new EmptyState(QStringLiteral("archive"), texts::backups::empty(), 40, this);
    m_empty->setObjectName(QStringLiteral("backupsEmpty"));
    m_empty->hide();
    layout->addWidget(m_empty);
}

// The layout has no side margins, so the panel's width is also the width the labels wrap at.
void BackupsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tab stack lays its pages out by size hint, not by height for width: the wrapped lines ask
    // for their height themselves.
    for (QLabel *label : { m_hint, m_where })
        label->setMinimumHeight(label->heightForWidth(width()));
}

// Gives null for a row that has no button.
Button *BackupsPanel::restoreButton(int row) const
{
    return m_restoreButtons.value(row);
}

void BackupsPanel::showCopies(const QList<BackupCopy> &copies)
{
    m_copies = copies;
    // Buttons are found by row number, so this list is emptied and refilled together with the
    // table's rows.
    m_restoreButtons.clear();
    m_model->removeRows(0, m_model->rowCount());
    for (const BackupCopy &copy : copies) {
        // The copy a restore left behind says so: it is the way back from that restore.
        const QString when
            = copy.beforeRestore ? texts::backups::dateBeforeRestore(whenText(copy)) : whenText(copy);
        m_model->appendRow({ cell(when), cell(sizeText(copy.bytes)),
            cell(copy.products < 0 ? texts::common::none() : QString::number(copy.products)),
            cell(QString()) });
        auto *restore = new Button(Button::Variant::Secondary, texts::backups::restore(), m_table);
        restore->setSize(ControlSize::Sm);
        restore->setObjectName(QStringLiteral("restoreBackup-%1").arg(m_model->rowCount() - 1));
        restore->setAccessibleName(texts::backups::restoreNamed(whenText(copy)));
        // A list can arrive while work is running, after updateBusy has already gone through the
        // old buttons.
        restore->setEnabled(!m_store->isBusy());
        settings_parts::placeInCell(m_table, m_model->rowCount() - 1, 3, restore);
        // The copy is captured by value, so the click does not depend on m_copies, which the next
        // list replaces.
        connect(restore, &QPushButton::clicked, this, [this, copy] { askRestore(copy); });
        m_restoreButtons.append(restore);
    }
    if (!m_restoreButtons.isEmpty()) {
        Button *first = m_restoreButtons.first();
        // The size hint is right only once the style has been applied. The buttons share one text,
        // so the first one measures for the column.
        first->ensurePolished();
        // The cell's right margin, and the gap on both sides.
        m_table->horizontalHeader()->resizeSection(3, first->sizeHint().width() + 8 + 2 * Theme::gap);
    }
    m_table->setVisible(!copies.isEmpty());
    m_empty->setVisible(copies.isEmpty());
    m_table->fitHeightToRows();
    Q_EMIT loaded();
}

void BackupsPanel::askRestore(const BackupCopy &copy)
{
    if (m_store->isBusy())
        return;
    const QString when = whenText(copy);
    confirm(this, texts::backups::confirmRestore(when), [this, copy, when](bool yes) {
        // The answer comes later through a callback, and other work may have started since the
        // question was put, so the store is checked again.
        if (!yes || m_store->isBusy())
            return;
        // Set before the restore starts, so that showStage already knows of it at the first stage.
        m_restoring = when;
        m_store->restore(copy.path);
    });
}

void BackupsPanel::showStage(BackupStore::Stage stage)
{
    using Stage = BackupStore::Stage;
    // Copying occurs in both jobs: in a restore it saves the current data first, otherwise it
    // makes the backup that was asked for. Only the date kept in m_restoring tells them apart.
    const bool restoring = !m_restoring.isEmpty();
    switch (stage) {
    case Stage::Copying:
        m_status->setText(restoring ? texts::backups::savingCurrent() : texts::backups::creating());
        break;
    case Stage::Checking:
        m_status->setText(texts::backups::checking());
        break;
    case Stage::CheckingChosen:
        m_status->setText(texts::backups::checkingChosen());
        break;
    case Stage::Replacing:
        m_status->setText(texts::backups::restoring());
        break;
    }
    // Only the copying of pages can say how far it is; the rest shows a bar that only runs.
    if (stage == Stage::Copying) {
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
    } else {
        // An empty range makes the bar run without showing a share.
        m_bar->setRange(0, 0);
    }
}

void BackupsPanel::updateBusy(bool busy)
{
    // A button that rests would hand the focus on to the next control in the window (the sidebar);
    // it waits on the progress box instead and comes back to the button when the work is done.
    QWidget *focused = QApplication::focusWidget();
    // Worked out before any button is disabled, because disabling the focused one moves the focus.
    const bool focusHere = focused && (focused == m_progressBox || isAncestorOf(focused));
    if (busy) {
        m_progressBox->setVisible(true);
        if (focusHere)
            m_progressBox->setFocus(Qt::OtherFocusReason);
    }
    m_create->setEnabled(!busy);
    for (Button *button : std::as_const(m_restoreButtons))
        button->setEnabled(!busy);
    if (!busy) {
        // The button is enabled by now and can take the focus. This has to come before the box is
        // hidden, or hiding it would pass the focus on elsewhere.
        if (focusHere)
            m_create->setFocus(Qt::OtherFocusReason);
        m_progressBox->setVisible(false);
    }
}

void BackupsPanel::useServer(const QString &connection)
{
    m_serverConnection = connection;
    // The file's copies say nothing about the server's data: they are not offered there.
    m_table->hide();
    m_empty->hide();
    // Lists emitted from now on no longer reach showCopies, which would bring the table or the
    // empty state back.
    disconnect(m_store, &BackupStore::listed, this, &BackupsPanel::showCopies);
    // The note is made on the first call and only reworded on later ones. Position 1 is directly
    // below the create button.
    if (!m_serverNote) {
        m_serverNote = settings_parts::mutedLabel(QString(), this);
        m_serverNote->setObjectName(QStringLiteral("serverBackupsNote"));
        m_serverNote->setWordWrap(true);
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_serverNote);
    }
    const bool dumps = serverBackup::available();
    m_serverNote->setText(
        dumps ? texts::shopTransfer::serverDumps() : texts::shopTransfer::serverOwnBackups());
    m_create->setVisible(dumps);
    m_hint->setVisible(false);
    // Dumps are written to the store's folder, so its path stays on show only when they can be
    // made.
    m_where->setVisible(dumps);
}

// The store takes no part in a dump and does not report it as busy, so m_dumping keeps a second
// one from starting and updateBusy is called by hand. The connection and folder are copied first,
// so the worker does not read the panel's members.
void BackupsPanel::createServerDump()
{
    if (m_dumping)
        return;
    m_dumping = true;
    m_status->setText(texts::backups::creating());
    m_bar->setRange(0, 0);
    updateBusy(true);
    QPointer<BackupsPanel> self(this);
    const QString connection = m_serverConnection;
    const QString folder = m_store->folder();
    // The dump runs beside the window; its outcome comes back to the window's thread.
    QThread *thread = QThread::create([self, connection, folder] {
        QString failure;
        try {
            serverBackup::writeDump(connection, folder, QDateTime::currentDateTimeUtc());
        } catch (const AppError &e) {
            failure = e.message();
        }
        // Posted to the application object, so the call still arrives if the panel has been closed
        // during the dump; the pointer is then null and the outcome is dropped. An empty failure
        // text means success.
        QMetaObject::invokeMethod(
            qApp,
            [self, failure] {
                if (!self)
                    return;
                self->m_dumping = false;
                self->updateBusy(false);
                notify(self, failure.isEmpty() ? texts::backups::created() : failure,
                    failure.isEmpty() ? NotifyLevel::Info : NotifyLevel::Error);
            },
            Qt::QueuedConnection);
    });
    // The thread has no parent, so closing the panel does not destroy it while it runs; it deletes
    // itself when finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
