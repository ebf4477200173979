#pragma once

#include "core/storage/database.h"
#include "core/storage/storage.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <optional>
#include <type_traits>
#include <utility>

// A job run on the storage thread as a screen runs it, with the test waiting for the answer (the
// event loop turns meanwhile, so the answer is delivered as it is to a screen).
namespace storageWait {

namespace detail {

template <typename R> struct Answer {
    std::optional<R> value;
    QString error;
    bool done = false;
};

template <> struct Answer<void> {
    QString error;
    bool done = false;
};

template <typename Fn> auto wait(Storage &storage, Fn work, int timeoutMs)
{
    using R = std::invoke_result_t<Fn &, Database &>;
    Answer<R> answer;
    // Gone when this returns: an answer that comes later is dropped, not written into the past.
    QObject receiver;
    auto failed = [&answer](const QString &error) {
        answer.error = error;
        answer.done = true;
    };
    if constexpr (std::is_void_v<R>) {
        storage.run(
            &receiver, std::move(work), [&answer] { answer.done = true; }, failed);
    } else {
        storage.run(
            &receiver, std::move(work),
            [&answer](R value) {
                answer.value = std::move(value);
                answer.done = true;
            },
            failed);
    }
    if (!QTest::qWaitFor([&answer] { return answer.done; }, timeoutMs))
        answer.error = QStringLiteral("no answer from the storage thread in %1 ms").arg(timeoutMs);
    return answer;
}

} // namespace detail

// The error text the job's failure brings to a screen; empty when it went through. What the work
// returns is dropped.
template <typename Fn> QString error(Storage &storage, Fn work, int timeoutMs = 30000)
{
    return detail::wait(
        storage, [work = std::move(work)](Database &db) mutable { work(db); }, timeoutMs)
        .error;
}

// What the work returns. It is there for the test's own rows (set up, read back) and may not
// fail: a failure, or no answer in time, ends the run with the error text.
template <typename Fn> auto value(Storage &storage, Fn work, int timeoutMs = 30000)
{
    auto answer = detail::wait(storage, std::move(work), timeoutMs);
    if (!answer.error.isEmpty())
        qFatal("storage job failed: %s", qPrintable(answer.error));
    if constexpr (!std::is_void_v<std::invoke_result_t<Fn &, Database &>>)
        return std::move(*answer.value);
}

} // namespace storageWait
