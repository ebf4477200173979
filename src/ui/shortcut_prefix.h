#pragma once

#include <QString>

// What key caps show before a letter or key name of a modified shortcut: "⌘" on macOS, "Ctrl+"
// elsewhere. The shortcuts themselves accept either modifier.
inline QString shortcutPrefix()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("⌘");
#else
    return QStringLiteral("Ctrl+");
#endif
}
