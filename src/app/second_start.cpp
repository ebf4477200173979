#include "app/second_start.h"

#include "core/base/instance_guard.h"
#include "core/base/texts.h"
#include "gui/kit/popups/system_dialogs.h"
#include "gui/kit/style/theme.h"

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

Q_LOGGING_CATEGORY(lcStart, "qelbo.app")

namespace {

constexpr int kPollMs = 200;

bool runs(InstanceGuard::Outcome outcome)
{
    return outcome == InstanceGuard::Outcome::First || outcome == InstanceGuard::Outcome::Unlocked;
}

// A small window that says why nothing opens yet, while the previous run writes its copy at quit;
// it closes once the profile is no longer held by a closing owner, with the outcome found then, or
// with none on an interrupt.
std::optional<InstanceGuard::Outcome> waitForPreviousRun(InstanceGuard &instance, StartInterrupt *interrupt)
{
    QWidget window;
    window.setObjectName(QStringLiteral("waitingForPreviousRun"));
    window.setWindowTitle(texts::appName());
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(texts::app::waitingForPreviousRun(), &window);
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    layout->addWidget(label);
    window.show();
    qCInfo(lcStart) << "waiting for the previous run to finish its copy at quit";

    QEventLoop loop;
    std::optional<InstanceGuard::Outcome> end;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const InstanceGuard::Outcome outcome = instance.acquire();
        if (outcome == InstanceGuard::Outcome::AlreadyRunning && instance.ownerIsClosing())
            return;
        end = outcome;
        loop.quit();
    });
    if (interrupt)
        QObject::connect(interrupt, &StartInterrupt::interrupted, &loop, &QEventLoop::quit);
    poll.start();
    if (!interrupt || !interrupt->isInterrupted())
        loop.exec();
    return end;
}

// A box in the kit's look that the user closes, or an interrupt does.
void tell(const QString &text, StartInterrupt *interrupt)
{
    QMessageBox box(QMessageBox::NoIcon, texts::appName(), text, QMessageBox::Ok);
    systemDialogs::prepare(box);
    if (interrupt)
        QObject::connect(interrupt, &StartInterrupt::interrupted, &box, &QMessageBox::reject);
    if (!interrupt || !interrupt->isInterrupted())
        box.exec();
}

} // namespace

bool refuseSecondStart(InstanceGuard &instance, StartInterrupt *interrupt)
{
    InstanceGuard::Outcome outcome = instance.acquire();
    if (runs(outcome))
        return false;
    // In the program's own scheme and fonts, as the window it points to.
    Theme::instance();
    if (outcome == InstanceGuard::Outcome::AlreadyRunning && instance.ownerIsClosing()) {
        const std::optional<InstanceGuard::Outcome> after = waitForPreviousRun(instance, interrupt);
        if (!after)
            return true;
        outcome = *after;
        if (runs(outcome))
            return false;
    }
    if (outcome == InstanceGuard::Outcome::ReadOnlyFolder) {
        tell(texts::app::profileReadOnly(QDir::toNativeSeparators(instance.profileDir())), interrupt);
        return true;
    }
    instance.askToRaise();
    qCInfo(lcStart) << "start refused: the profile is open in another window";
    tell(texts::app::alreadyRunning(), interrupt);
    return true;
}
