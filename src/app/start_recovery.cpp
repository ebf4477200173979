/*
 * Decides at start whether the database file can be opened as it stands, and runs a small recovery
 * window when it cannot. settleDatabaseAtStart returns early when the file passes; otherwise it
 * blocks in a local event loop until the window emits finished, and that answer becomes its return
 * value. The window starts a pool job on construction, and the result comes back through
 * showOffer, which fills m_found for restoreOffer to use. Restoring and starting empty both go
 * through keepAside first, and m_done marks that an answer has been given.
 */
#include "app/start_recovery.h"

#include "core/base/clock.h"
#include "core/base/private_files.h"
#include "core/base/texts.h"
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "core/storage/database.h"
#include "core/storage/queued_call.h"
#include "gui/kit/display/card.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/theme.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 640;
constexpr int kCardPadding = 18;

// Passing a tone also switches the label to the small font; without one the font is left alone.
// The text can be selected with the mouse, so a path or an error can be copied out.
QLabel *textLabel(const QString &text, QWidget *parent, const char *name, const char *tone = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (tone) {
        label->setProperty("tone", QString::fromLatin1(tone));
        label->setFont(Theme::smallFont());
    }
    return label;
}

} // namespace

StartRecovery::StartRecovery(
    QString databasePath, QString backupsFolder, const StartCheck &check, QWidget *parent)
    : QWidget(parent)
    , m_databasePath(std::move(databasePath))
    , m_backupsFolder(std::move(backupsFolder))
{
    setObjectName(QStringLiteral("startRecovery"));
    setWindowTitle(texts::appName());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::gap4xl, Theme::gap4xl, Theme::gap4xl, Theme::gap4xl);
    auto *card = new Card(true, this);
    // A fixed width, so that the wrapped lines know their height before the card is laid out.
    card->setFixedWidth(kCardWidth);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    QVBoxLayout *layout = card->contentLayout();

    const bool damaged = check.finding() == StartCheck::Finding::Damaged;
    auto *title = textLabel(
        damaged ? texts::recovery::damagedTitle() : texts::recovery::emptyTitle(), card, "recoveryTitle");
    title->setFont(Theme::pageTitleFont());
    layout->addWidget(title);
    layout->addWidget(
        textLabel(damaged ? texts::recovery::damaged() : texts::recovery::empty(), card, "recoveryText"));
    layout->addWidget(textLabel(
        texts::recovery::file(QDir::toNativeSeparators(m_databasePath)), card, "recoveryFile", "muted"));
    if (!check.problem().isEmpty())
        layout->addWidget(
            textLabel(texts::recovery::detail(check.problem()), card, "recoveryDetail", "muted"));

    // Holds the searching text until showOffer replaces it with the outcome.
    m_offer = textLabel(texts::recovery::searching(), card, "recoveryOffer");
    layout->addWidget(m_offer);
    m_error = textLabel(QString(), card, "recoveryError", "danger");
    m_error->hide();
    layout->addWidget(m_error);

    buildButtons(layout, card);

    // Runs once all the labels exist, because it measures the ones it finds under the window.
    fitLabels();
    connect(m_restore, &Button::clicked, this, &StartRecovery::restoreOffer);
    connect(m_newShop, &Button::clicked, this, &StartRecovery::startEmpty);
    connect(m_quit, &Button::clicked, this, [this] {
        // Set before the signal, so that a close event arriving afterwards does not send a second
        // answer.
        m_done = true;
        Q_EMIT finished(false);
    });
    search();
}

void StartRecovery::buildButtons(QVBoxLayout *layout, Card *card)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::gap);
    m_restore = new Button(Button::Variant::Primary, texts::recovery::restore(), card);
    m_restore->setObjectName(QStringLiteral("recoveryRestore"));
    // Stays disabled until showOffer has a copy to install. The other two buttons work during the
    // search, so the user need not wait for it.
    m_restore->setEnabled(false);
    m_newShop = new Button(Button::Variant::Secondary, texts::recovery::newShop(), card);
    m_newShop->setObjectName(QStringLiteral("recoveryNewShop"));
    m_quit = new Button(Button::Variant::Ghost, texts::recovery::quit(), card);
    m_quit->setObjectName(QStringLiteral("recoveryQuit"));
    buttons->addWidget(m_restore);
    buttons->addWidget(m_newShop);
    buttons->addStretch();
    buttons->addWidget(m_quit);
    layout->addSpacing(Theme::gap);
    layout->addLayout(buttons);
}

// The job owns copies of both paths and holds the screen only through a QPointer, since the user
// may quit and the screen be destroyed while the search is still running.
void StartRecovery::search()
{
    const QPointer<StartRecovery> self(this);
    const QString databasePath = m_databasePath;
    const QString folder = m_backupsFolder;
    QThreadPool::globalInstance()->start([self, databasePath, folder] {
        auto offer = StartCheck::newestSoundCopy(databasePath, folder);
        queuedCall(self, [offer](StartRecovery *screen) { screen->showOffer(offer); });
    });
}

void StartRecovery::showOffer(const std::optional<StartCheck::Offer> &offer)
{
    // Kept beyond this call because restoreOffer installs from the scratch copy the offer carries.
    m_found = offer;
    if (offer) {
        const QString when = offer->copy.created.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        m_offer->setText(texts::recovery::offer(when, offer->contents.products, offer->contents.sales));
        qCInfo(lcBackup).noquote() << "copy offered at start:" << offer->copy.path;
    } else {
        m_offer->setText(texts::recovery::noCopy());
        qCWarning(lcBackup) << "no copy passes its checks";
    }
    // Enabled before the focus is set below, as Qt gives no focus to a disabled widget.
    m_restore->setVisible(bool(offer));
    m_restore->setEnabled(bool(offer));
    // The way back to the shop's data is the one the keyboard is on.
    (offer ? m_restore : m_newShop)->setFocus();
    fitLabels();
    Q_EMIT searched();
}

// True means the caller may go on: the file was moved now, was moved by an earlier attempt, or
// does not exist. On failure the error is shown and false stops the caller, with m_done still
// unset so that the user can choose again.
bool StartRecovery::keepAside()
{
    if (!m_keptAside.isEmpty() || !QFileInfo::exists(m_databasePath))
        return true;
    try {
        // Remembering the new name keeps a retry from moving whatever then stands at the path: if
        // the install fails after this step, the next click skips straight past it.
        m_keptAside = StartCheck::setAside(m_databasePath, Clock::now());
        return true;
    } catch (const AppError &e) {
        fail(e.message());
        return false;
    }
}

void StartRecovery::restoreOffer()
{
    // Without an offer there is nothing to install, and after an answer the choice is closed.
    if (!m_found || m_done)
        return;
    try {
        // Comes before the move, so a failure here leaves the database file where it was.
        m_found->scratch->forgetSession();
        if (!keepAside())
            return;
        // Needs keepAside to have succeeded, since the copy takes the path the old file had.
        m_found->scratch->installAs(m_databasePath);
        privateFiles::tighten(m_databasePath);
    } catch (const AppError &e) {
        fail(e.message());
        return;
    }
    m_done = true;
    Q_EMIT finished(true);
}

// Writes no database itself: it moves the old file away and reports that the start may go on.
void StartRecovery::startEmpty()
{
    if (m_done || !keepAside())
        return;
    m_done = true;
    Q_EMIT finished(true);
}

void StartRecovery::fail(const QString &detail)
{
    m_error->setText(texts::recovery::failed(detail));
    m_error->show();
    fitLabels();
}

// Gives each label the height its wrapped text needs at the card's inner width, 640 - 2 * 18 =
// 604. Call it again after changing a text, or the label keeps the height of the old one. The
// lower bound of 0 covers the -1 Qt returns for a label whose height does not depend on its width.
void StartRecovery::fitLabels()
{
    const int width = kCardWidth - 2 * kCardPadding;
    for (QLabel *label : findChildren<QLabel *>())
        label->setMinimumHeight(qMax(0, label->heightForWidth(width)));
}

// Closing the window counts as leaving, unless a button has already answered.
void StartRecovery::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!m_done) {
        m_done = true;
        Q_EMIT finished(false);
    }
}

bool settleDatabaseAtStart(const QString &databasePath, const QString &backupsFolder)
{
    // Done on every start, ahead of the early returns below.
    RestoreScratch::removeLeftOver(databasePath);
    // Measured at 120 000 variants (126 MB), the quick check costs about 1.2 s: a start after a clean
    // quit, whose copy checked the same pages, skips it.
    if (AutoBackup::unchangedSinceLastCopy(databasePath, backupsFolder))
        return true;
    const StartCheck check = StartCheck::examine(databasePath);
    // The copies in the folder count in this decision too, not only what the check found.
    if (!check.needsDecision(BackupFolder(backupsFolder).list()))
        return true;
    qCWarning(lcBackup).noquote() << "database" << databasePath
                                  << "needs a decision at start:" << check.problem();
    // Called for its effect alone, before the screen asks the theme for fonts and gaps.
    Theme::instance();
    StartRecovery screen(databasePath, backupsFolder, check);
    screen.resize(720, 520);
    QEventLoop loop;
    // Stays false unless the screen answers true, so a loop that ends without an answer counts as
    // leaving.
    bool goOn = false;
    QObject::connect(&screen, &StartRecovery::finished, &loop, [&](bool answer) {
        goOn = answer;
        loop.quit();
    });
    screen.show();
    loop.exec();
    return goOn;
}
