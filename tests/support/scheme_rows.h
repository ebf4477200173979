#pragma once

#include "gui/kit/style/theme.h"

#include <QString>
#include <QTest>

// Widget tests that picture a screen run once per colour scheme: a data column "scheme".
namespace schemeRows {

inline void add()
{
    QTest::addColumn<int>("scheme");
    QTest::newRow("light") << int(ColorScheme::Light);
    QTest::newRow("dark") << int(ColorScheme::Dark);
}

// The current row's scheme, forced on the theme.
inline ColorScheme force()
{
    QFETCH(int, scheme);
    const auto colorScheme = ColorScheme(scheme);
    Theme::instance()->forceScheme(colorScheme);
    return colorScheme;
}

// "light" or "dark", for the names of picture files.
inline QString name(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace schemeRows
