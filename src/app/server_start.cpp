#include "app/server_start.h"

#include "app/second_start.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/database.h"
#include "core/storage/queued_call.h"
#include "gui/kit/display/card.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/theme.h"
#include "gui/scanning/scan_listener.h"
#include "gui/settings/database_panel.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcServerStart, "qelbo.start.server")

namespace {

constexpr int kCardWidth = 640;
constexpr int kCardPadding = 18;

// One try at the chosen engine: the server's database, or why not. The file needs no try.
// The opened database travels between threads in a box that every copy of the answer shares, so
// that whoever takes it takes it once.
using DatabaseBox = std::shared_ptr<std::unique_ptr<Database>>;
struct Attempt {
    bool onFile = false;
    DatabaseBox database = std::make_shared<std::unique_ptr<Database>>();
    QString failure;
    bool opened() const { return bool(*database); }
};

Attempt attempt()
{
    Attempt result;
    const EngineChoice choice = engineChoice::load();
    if (choice.engine == EngineChoice::Engine::File) {
        result.onFile = true;
        return result;
    }
    try {
        *result.database = engineChoice::openServer(choice);
    } catch (const AppError &e) {
        result.failure = e.message();
    } catch (const std::exception &e) {
        result.failure = QString::fromUtf8(e.what());
    }
    if (!result.failure.isEmpty())
        qCWarning(lcServerStart).noquote() << "server" << serverPlace(choice.server) << result.failure;
    return result;
}

// The try on a thread of the pool, its answer on this one: the window stays drawn and the start
// answers a second start meanwhile, while a server that does not answer takes seconds to say so.
template <typename Receiver, typename Done> void attemptOffThread(Receiver *receiver, Done done)
{
    const QPointer<Receiver> self(receiver);
    QThreadPool::globalInstance()->start([self, done] {
        Attempt result = attempt();
        queuedCall(self, [done, result](Receiver *) { done(result); });
    });
}

QLabel *textLabel(const QString &text, QWidget *parent, const char *name, const char *tone = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (tone)
        label->setProperty("tone", QString::fromLatin1(tone));
    return label;
}

} // namespace

QString serverPlace(const ServerAddress &address)
{
    const QString host = address.host.isEmpty() ? QStringLiteral("localhost") : address.host;
    return QStringLiteral("%1:%2/%3").arg(host).arg(address.port).arg(address.database);
}

ServerStart::ServerStart(const QString &failure, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("serverStart"));
    setWindowTitle(texts::appName());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::gap4xl, Theme::gap4xl, Theme::gap4xl, Theme::gap4xl);
    auto *card = new Card(true, this);
    card->setFixedWidth(kCardWidth);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    // One view at a time, the card as tall as the one shown.
    m_failureView = buildFailureView(failure);
    m_settingsView = buildSettingsView();
    card->addWidget(m_failureView);
    card->addWidget(m_settingsView);
    m_settingsView->hide();
    // No window of the program listens yet, and the focused button presses on Enter: a scanner used now
    // must neither retry nor save. Its bursts are taken and dropped.
    new ScanListener(this);
    m_retry->setFocus();
}

QWidget *ServerStart::buildFailureView(const QString &failure)
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gapMd);
    auto *title = textLabel(texts::engineTab::startTitle(), view, "serverStartTitle");
    title->setFont(Theme::pageTitleFont());
    layout->addWidget(title);
    m_text = textLabel(
        texts::engineTab::startText(serverPlace(engineChoice::load().server)), view, "serverStartText");
    layout->addWidget(m_text);
    m_error = textLabel(QString(), view, "serverStartError", "danger");
    layout->addWidget(m_error);
    m_detail = textLabel(QString(), view, "serverStartDetail", "muted");
    m_detail->setFont(Theme::smallFont());
    layout->addWidget(m_detail);
    showFailure(failure);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::gap);
    m_retry = new Button(Button::Variant::Primary, texts::engineTab::retry(), view);
    m_retry->setObjectName(QStringLiteral("serverRetry"));
    m_settings = new Button(Button::Variant::Secondary, texts::engineTab::openSettings(), view);
    m_settings->setObjectName(QStringLiteral("serverSettings"));
    m_quit = new Button(Button::Variant::Ghost, texts::engineTab::quit(), view);
    m_quit->setObjectName(QStringLiteral("serverQuit"));
    buttons->addWidget(m_retry);
    buttons->addWidget(m_settings);
    buttons->addStretch();
    buttons->addWidget(m_quit);
    layout->addSpacing(Theme::gap);
    layout->addLayout(buttons);
    connect(m_retry, &QAbstractButton::clicked, this, &ServerStart::retry);
    connect(m_settings, &QAbstractButton::clicked, this, [this] { showSettings(true); });
    connect(m_quit, &QAbstractButton::clicked, this, [this] { done(false); });
    return view;
}

QWidget *ServerStart::buildSettingsView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gapMd);
    auto *title = textLabel(texts::engineTab::settingsTitle(), view, "serverSettingsTitle");
    title->setFont(Theme::pageTitleFont());
    layout->addWidget(title);
    m_panel = new DatabasePanel(true, view);
    layout->addWidget(m_panel);
    auto *back = new Button(Button::Variant::Ghost, texts::engineTab::back(), view);
    back->setObjectName(QStringLiteral("serverSettingsBack"));
    layout->addWidget(back, 0, Qt::AlignLeft);
    // Saved here, the choice is tried at once: the start is still waiting for it.
    connect(m_panel, &DatabasePanel::saved, this, [this] {
        m_text->setText(texts::engineTab::startText(serverPlace(engineChoice::load().server)));
        fitLabels();
        showSettings(false);
        retry();
    });
    connect(back, &QAbstractButton::clicked, this, [this] { showSettings(false); });
    return view;
}

void ServerStart::showFailure(const QString &failure)
{
    // The shop's words first; the server's own, on lines of their own there, after them in small type.
    const qsizetype colon = failure.indexOf(QStringLiteral(": "));
    m_error->setText(colon < 0 ? failure : failure.left(colon));
    m_detail->setText(colon < 0 ? QString() : failure.mid(colon + 2).simplified());
    m_detail->setVisible(!m_detail->text().isEmpty());
    fitLabels();
}

// A wrapped label knows its height only for a width: the card's is fixed, so each is told its own.
void ServerStart::fitLabels()
{
    const int width = kCardWidth - 2 * kCardPadding;
    for (QLabel *label : findChildren<QLabel *>())
        if (label->wordWrap())
            label->setMinimumHeight(qMax(0, label->heightForWidth(width)));
}

void ServerStart::showSettings(bool shown)
{
    m_failureView->setVisible(!shown);
    m_settingsView->setVisible(shown);
    (shown ? static_cast<QWidget *>(m_panel) : m_retry)->setFocus();
}

void ServerStart::retry()
{
    if (m_trying || m_done)
        return;
    m_trying = true;
    m_retry->setEnabled(false);
    showFailure(texts::engineTab::checking());
    attemptOffThread(this, [this](const Attempt &result) {
        m_trying = false;
        m_retry->setEnabled(true);
        // Disabled, the button passed the focus on: it comes back for the next Enter.
        if (m_failureView->isVisible())
            m_retry->setFocus();
        if (result.onFile || result.opened()) {
            m_database = std::move(*result.database);
            done(true);
            return;
        }
        showFailure(result.failure);
        Q_EMIT attempted();
    });
}

void ServerStart::done(bool goOn)
{
    if (m_done)
        return;
    m_done = true;
    Q_EMIT attempted();
    Q_EMIT finished(goOn);
}

void ServerStart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The style sheet's fonts reach the labels once shown: their heights are taken again then.
    fitLabels();
    QTimer::singleShot(0, this, &ServerStart::fitLabels);
}

void ServerStart::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    done(false);
}

std::optional<Storage::Factory> settleEngineAtStart(StartInterrupt *interrupt)
{
    if (engineChoice::load().engine == EngineChoice::Engine::File)
        return Storage::Factory {};
    Attempt first;
    {
        QEventLoop loop;
        QObject receiver;
        attemptOffThread(&receiver, [&](const Attempt &result) {
            first = result;
            loop.quit();
        });
        // A termination signal ends the wait: the try's late answer finds no receiver.
        if (interrupt)
            QObject::connect(interrupt, &StartInterrupt::interrupted, &loop, &QEventLoop::quit);
        if (!interrupt || !interrupt->isInterrupted())
            loop.exec();
    }
    if (interrupt && interrupt->isInterrupted())
        return std::nullopt;
    DatabaseBox opened = first.database;
    bool onFile = first.onFile;
    if (!onFile && !first.opened()) {
        Theme::instance();
        ServerStart screen(first.failure);
        screen.resize(760, 680);
        QEventLoop loop;
        bool goOn = false;
        QObject::connect(&screen, &ServerStart::finished, &loop, [&](bool answer) {
            goOn = answer;
            loop.quit();
        });
        if (interrupt)
            QObject::connect(interrupt, &StartInterrupt::interrupted, &loop, &QEventLoop::quit);
        screen.show();
        loop.exec();
        if (!goOn)
            return std::nullopt;
        *opened = screen.takeDatabase();
        // The owner may have chosen the file in the screen's settings.
        onFile = !*opened;
    }
    if (onFile)
        return Storage::Factory {};
    // The first handle is the one already open; a later one (after a restore) connects afresh.
    const EngineChoice choice = engineChoice::load();
    return Storage::Factory([opened, choice]() -> std::unique_ptr<Database> {
        if (*opened)
            return std::move(*opened);
        return engineChoice::openServer(choice);
    });
}
