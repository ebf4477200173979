#include "app/second_start.h"

#include "core/base/instance_guard.h"
#include "core/base/texts.h"
#include "gui/kit/theme.h"

#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kPollMs = 200;

enum class WaitEnd { Owned, Taken, Interrupted };

// A small window that says why nothing opens yet, while the previous run writes its copy at quit;
// it closes once this start holds the profile, or another start took it first, or on an interrupt.
WaitEnd waitForPreviousRun(InstanceGuard &instance, StartInterrupt *interrupt)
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

    QEventLoop loop;
    std::optional<WaitEnd> end;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const InstanceGuard::Outcome outcome = instance.acquire();
        if (outcome == InstanceGuard::Outcome::AlreadyRunning && instance.ownerIsClosing())
            return;
        end = outcome == InstanceGuard::Outcome::AlreadyRunning ? WaitEnd::Taken : WaitEnd::Owned;
        loop.quit();
    });
    if (interrupt)
        QObject::connect(interrupt, &StartInterrupt::interrupted, &loop, &QEventLoop::quit);
    poll.start();
    if (!interrupt || !interrupt->isInterrupted())
        loop.exec();
    return end.value_or(WaitEnd::Interrupted);
}

} // namespace

bool refuseSecondStart(InstanceGuard &instance, StartInterrupt *interrupt)
{
    if (instance.acquire() != InstanceGuard::Outcome::AlreadyRunning)
        return false;
    // In the program's own scheme and fonts, as the window it points to.
    Theme::instance();
    if (instance.ownerIsClosing()) {
        const WaitEnd end = waitForPreviousRun(instance, interrupt);
        if (end != WaitEnd::Taken)
            return end == WaitEnd::Interrupted;
    }
    instance.askToRaise();
    QMessageBox box(
        QMessageBox::Information, texts::appName(), texts::app::alreadyRunning(), QMessageBox::Ok);
    if (interrupt)
        QObject::connect(interrupt, &StartInterrupt::interrupted, &box, &QMessageBox::reject);
    if (!interrupt || !interrupt->isInterrupted())
        box.exec();
    return true;
}
