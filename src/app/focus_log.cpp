#include "app/focus_log.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcFocus, "qelbo.focus", QtInfoMsg)

FocusLog::FocusLog(QObject *parent)
    : QObject(parent)
{
    // Nothing is connected while the category is off, so an ordinary run pays nothing for it.
    if (!lcFocus().isDebugEnabled())
        return;
    connect(qApp, &QApplication::focusChanged, this, [](QWidget *, QWidget *now) {
        qCDebug(lcFocus).noquote() << "focus:" << (now ? describe(now) : QStringLiteral("none"));
    });
}

QString FocusLog::describe(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty())
            names.append(name);
        else if (w == widget)
            names.append(QString::fromLatin1(w->metaObject()->className()));
        // A dialog window's parent is the window it belongs to, not a widget it lies in.
        if (w->isWindow())
            break;
    }
    return names.join(QStringLiteral(" < "));
}
