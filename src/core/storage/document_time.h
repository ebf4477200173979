#pragma once

#include <QDateTime>

// The moment the documents posted on this thread are stamped with. The ledger, the sales and the
// receipts take their created_at from the engine's own clock ("now"), so the posting functions carry
// no time; a sample shop spread over past weeks, or a test that needs a document on a given day,
// sets the moment here and posts through the same functions as the cash desk does.
//
// While an instance lives, every statement that the current thread runs on a connection of ours
// reads "now" as its moment; other threads, and this one afterwards, see the real time again.
// Instances nest: the inner one wins until it goes.
class DocumentTime {
public:
    explicit DocumentTime(const QDateTime &moment);
    ~DocumentTime();

    // Moves this thread's moment on (the instance must be the innermost one).
    void set(const QDateTime &moment);

    DocumentTime(const DocumentTime &) = delete;
    DocumentTime &operator=(const DocumentTime &) = delete;

    // The name of the engine's file layer that our connections open with: the system's own, with
    // its clock asking this thread's moment first. Registered on first use.
    static const char *vfsName();

    // This thread's moment as the stored UTC text "YYYY-MM-DD HH:MM:SS", empty while none is set:
    // what a server connection hands its server for "now".
    static QString currentUtcText();

private:
    qint64 m_previous;
};
