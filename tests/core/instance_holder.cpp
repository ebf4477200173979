// A start of the program as far as its one-copy-per-profile rule goes: takes the profile given as the
// argument or finds it taken. Prints "first" and then "raised" for every second start that asks for
// the window, or "running raised" / "running" when another process holds the profile (and exits 0, as
// the program does after telling the user), or "unlocked", or "read-only" for a lock it could not
// clear from a folder that takes no writes.

#include "core/base/instance_guard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    InstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    auto say = [](const char *line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    switch (guard.acquire()) {
    case InstanceGuard::Outcome::First:
        QObject::connect(&guard, &InstanceGuard::raiseRequested, [&] { say("raised"); });
        say("first");
        return app.exec();
    case InstanceGuard::Outcome::AlreadyRunning:
        say(guard.askToRaise() ? "running raised" : "running");
        return 0;
    case InstanceGuard::Outcome::Unlocked:
        say("unlocked");
        return 3;
    case InstanceGuard::Outcome::ReadOnlyFolder:
        say("read-only");
        return 4;
    }
    return 2;
}
