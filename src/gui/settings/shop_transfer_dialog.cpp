/*
 * Copies a shop between a database file and the database server on a worker thread, and shows the
 * progress in a modal dialog. start() sets the stage to Running and launches the thread, which
 * calls transfer(). Progress and the outcome come back as calls queued on the application object,
 * so showProgress() and finish() run on the window's thread and the stage and widgets need no
 * lock. finish() joins the thread, settles the stage and emits finished(). A failed copy can be
 * started again, a completed one cannot.
 */
#include "gui/settings/shop_transfer_dialog.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/host_database.h"
#include "core/storage/server_database.h"
#include "core/storage/shop_transfer.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/settings_parts.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The whole copy, run on the dialog's thread; the answer is a message for the window.
struct Outcome {
    bool ok = false;
    QString message;
};

// Opens the databases on the copying thread itself and turns an AppError or a std::exception into
// an Outcome instead of letting it leave the thread's function. An AppError's message is shown as
// it stands; other errors are wrapped in a general "move failed" text.
Outcome transfer(ShopTransferDialog::Direction direction, const QString &filePath, const QString &connection,
    const shopTransfer::Progress &progress)
{
    try {
        auto server = ServerDatabase::open(connection);
        if (direction == ShopTransferDialog::Direction::ToFile) {
            shopTransfer::exportServerToFile(*server, filePath, progress);
            return { true, texts::shopTransfer::exported(filePath) };
        }
        auto file = HostDatabase::open(filePath);
        const shopTransfer::Summary summary = shopTransfer::moveShopToServer(*file, *server, progress);
        // The division is done in double to keep the fraction: 1500 ms is reported as 1.5 s.
        return { true, texts::shopTransfer::moved(summary.rows, double(summary.milliseconds) / 1000.0) };
    } catch (const AppError &e) {
        return { false, e.message() };
    } catch (const std::exception &e) {
        return { false, texts::shopTransfer::moveFailed(QString::fromUtf8(e.what())) };
    }
}

} // namespace

ShopTransferDialog::ShopTransferDialog(
    QWidget *owner, Direction direction, const QString &filePath, const QString &serverConnection)
    : Modal(owner,
        direction == Direction::ToServer ? texts::shopTransfer::moveTitle()
                                         : texts::shopTransfer::exportTitle())
    , m_direction(direction)
    , m_filePath(filePath)
    , m_connection(serverConnection)
{
    setObjectName(QStringLiteral("shopTransferDialog"));
    m_intro = settings_parts::mutedLabel(direction == Direction::ToServer
            ? texts::shopTransfer::moveIntro()
            : texts::shopTransfer::exportIntro(filePath),
        this);
    m_intro->setWordWrap(true);
    addBodyWidget(m_intro);
    m_status = settings_parts::mutedLabel(QString(), this, true);
    m_status->setObjectName(QStringLiteral("transferStatus"));
    m_status->setWordWrap(true);
    addBodyWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("transferProgress"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    m_bar->hide();
    addBodyWidget(m_bar);

    m_close = new Button(Button::Variant::Secondary, texts::shopTransfer::close(), this);
    m_close->setObjectName(QStringLiteral("transferClose"));
    m_start = new Button(Button::Variant::Primary,
        direction == Direction::ToServer ? texts::shopTransfer::start() : texts::shopTransfer::exportButton(),
        this);
    m_start->setObjectName(QStringLiteral("transferStart"));
    // Enter from a scanner's burst must not start a copy: only a click or Space does.
    m_start->setAutoDefault(false);
    m_close->setAutoDefault(false);
    addAction(m_close);
    addAction(m_start);
    connect(m_start, &QPushButton::clicked, this, &ShopTransferDialog::start);
    // deleteLater() rather than delete, because the button is a child of the dialog and is still
    // delivering its click here.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_stage != Stage::Running)
            deleteLater();
    });
    connect(this, &Overlay::closeRequested, this, [this] {
        if (m_stage != Stage::Running)
            deleteLater();
    });
}

// Destroying the dialog in the middle of a copy blocks here until the copy ends. Queued calls
// handled afterwards find their pointer null and do nothing.
ShopTransferDialog::~ShopTransferDialog()
{
    // The copy holds its own handles; it ends with its transaction, committed or not.
    if (m_thread)
        m_thread->wait();
}

QRect ShopTransferDialog::panelGeometry() const
{
    const QRect area = rect();
    // At most 520 wide, else 92% of the window: 1000 gives 520, 500 gives 460. The height is then
    // asked for that width, because the wrapped texts grow taller as the panel narrows.
    const int w = qMin(520, int(area.width() * 0.92));
    QLayout *layout = panel()->layout();
    int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    h = qMin(h, area.height() - 32);
    // QRect::center() rounds down for even sizes, hence the +1: in an area 1000 wide the centre is
    // 499, so a 520 panel starts at 240 and leaves 240 on either side.
    return { area.center().x() - w / 2 + 1, area.center().y() - h / 2 + 1, w, h };
}

void ShopTransferDialog::start()
{
    // Ready and Failed pass, so this also serves as the retry. The check is needed besides the
    // disabled button because start() is public.
    if (m_stage == Stage::Running || m_stage == Stage::Done)
        return;
    m_stage = Stage::Running;
    m_start->setEnabled(false);
    m_close->setEnabled(false);
    // An empty range makes the bar a busy indicator while the total is still unknown.
    m_bar->setRange(0, 0);
    m_bar->show();
    m_status->setText(texts::shopTransfer::preparing());
    relayout();
    m_shown.start();

    // Called on the copying thread: the numbers travel to the window's thread, where the dialog, if
    // still there, shows them.
    QPointer<ShopTransferDialog> self(this);
    const shopTransfer::Progress progress = [self](qint64 done, qint64 total, const QString &table) {
        QMetaObject::invokeMethod(
            qApp,
            [self, done, total, table] {
                if (self)
                    self->showProgress(done, total, table);
            },
            Qt::QueuedConnection);
    };
    // Copies for the thread, so that it does not read the dialog's members.
    const Direction direction = m_direction;
    const QString filePath = m_filePath;
    const QString connection = m_connection;
    m_thread = QThread::create([self, direction, filePath, connection, progress] {
        const Outcome outcome = transfer(direction, filePath, connection, progress);
        // Posted to the same object as the progress calls, so it is handled after those already
        // queued.
        QMetaObject::invokeMethod(
            qApp,
            [self, outcome] {
                if (self)
                    self->finish(outcome.ok, outcome.message);
            },
            Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("shop transfer"));
    m_thread->start();
}

void ShopTransferDialog::showProgress(qint64 done, qint64 total, const QString &table)
{
    if (m_stage != Stage::Running)
        return;
    // Emitted before the throttling below, so listeners also get the reports that are not drawn.
    Q_EMIT progressed(done, total);
    // An empty table name with rows already done marks the check after the copying. That report, a
    // change of table and the one where done reaches total are drawn at once; others are dropped
    // if they come within 30 ms of the last one drawn.
    const bool checking = table.isEmpty() && done > 0;
    // A new table is said at once: the copy may wait on it for a while.
    if (!checking && done < total && table == m_table && m_shown.elapsed() < 30)
        return;
    m_table = table;
    m_shown.restart();
    if (checking) {
        m_status->setText(texts::shopTransfer::checking());
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, 1000);
    // Multiplied before dividing, as integer division would otherwise give 0 until the end: 250 of
    // 2000 rows gives 125 of 1000. A zero total shows an empty bar instead of dividing by zero.
    m_bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
    m_status->setText(texts::shopTransfer::copying(texts::shopTransfer::tableTitle(table), done, total));
}

void ShopTransferDialog::finish(bool ok, const QString &message)
{
    if (m_thread) {
        // Posting the outcome is the thread's last act, so the wait is short. It is still needed:
        // deleting a QThread that is running aborts the program. The null pointer then tells the
        // destructor there is nothing to wait for.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_stage = ok ? Stage::Done : Stage::Failed;
    m_bar->setRange(0, 1000);
    m_bar->setValue(ok ? 1000 : 0);
    m_bar->setVisible(ok);
    m_status->setText(message);
    m_close->setEnabled(true);
    m_start->setEnabled(!ok);
    m_start->setVisible(!ok);
    relayout();
    notify(this, message, ok ? NotifyLevel::Info : NotifyLevel::Error);
    // Emitted last, so a listener sees the settled stage and buttons.
    Q_EMIT finished(ok, message);
}
