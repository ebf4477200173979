#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

// Runs fn(target) on the application's thread, unless target is gone by then: how a worker thread
// hands a result back. Posted through the application object, which outlives every target, so that
// nothing is ever posted to a dead one.
template <typename Target, typename Fn> void queuedCall(const QPointer<Target> &target, Fn fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, fn = std::move(fn)]() mutable {
            if (target)
                fn(target.data());
        },
        Qt::QueuedConnection);
}
