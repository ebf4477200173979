#pragma once

#include "gui/kit/style/theme.h"

#include <QDir>
#include <QPalette>
#include <QString>
#include <QTest>
#include <QWidget>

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

// A bare test window pictured in both schemes, as <stem>_light.png and <stem>_dark.png in the folder
// the variable folderVariable names (else the working folder), each after settleMs for the theme to
// reach every widget. The window takes the page background the main window would give it. False when
// a picture could not be written.
inline bool shootBoth(QWidget *window, const char *folderVariable, const QString &stem, int settleMs)
{
    QString dir = qEnvironmentVariable(folderVariable);
    if (dir.isEmpty())
        dir = QDir::currentPath();
    bool written = QDir().mkpath(dir);
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        Theme::instance()->forceScheme(scheme);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Theme::color(Token::Bg));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        QTest::qWait(settleMs);
        const QString file = QDir(dir).filePath(stem + u'_' + name(scheme) + QStringLiteral(".png"));
        written = window->grab().save(file) && written;
    }
    Theme::instance()->forceScheme(std::nullopt);
    return written;
}

} // namespace schemeRows
