#pragma once

#include <QString>

// What key caps show before a letter or key name: "⌘" on macOS, "Ctrl+" elsewhere. The shortcuts
// themselves take either modifier on every platform.
inline QString shortcutPrefix()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("⌘");
#else
    return QStringLiteral("Ctrl+");
#endif
}
