#pragma once

#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QPalette>
#include <QStringList>
#include <QTest>
#include <QWidget>

// What a widget test reads off a screen, and its pictures.
namespace screenReading {

// The texts of the toasts the window shows, oldest first.
inline QStringList toastTexts(QWidget *window)
{
    QStringList texts;
    for (const Toast *toast : ToastHost::forWindow(window)->toasts())
        texts << toast->text();
    return texts;
}

// A column of a table as shown.
inline QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    return texts;
}

// The window as name.png in the folder the environment variable names, else the working folder,
// once the animations have settled.
inline void shoot(QWidget *window, const char *folderVariable, const QString &name)
{
    const QString folder = qEnvironmentVariable(folderVariable, QDir::currentPath());
    QDir().mkpath(folder);
    QTest::qWait(250);
    // The application's window paints the page background; a bare test window takes it here.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::color(Token::Bg));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    QVERIFY(window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

} // namespace screenReading
