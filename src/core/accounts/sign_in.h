#pragma once

#include "core/accounts/account_failure.h"
#include "core/accounts/registration_form.h"
#include "core/accounts/session.h"

#include <functional>
#include <optional>

class QObject;
class Storage;

// The account operations screens call. Each is asynchronous: the request goes out from the
// caller's (UI) thread, every database step and the slow password derivation run on the storage
// thread, and exactly one callback runs on the caller's thread afterwards, unless context (the
// storage object when none is given) is destroyed first. One sign-in at a time; callers keep
// their button disabled meanwhile.

using SessionCallback = std::function<void(const Session &session)>;
using FailureCallback = std::function<void(const AccountFailure &failure)>;

// What a sign-in does once the wait for the service is over. Until then the caller may give up by
// destroying context (which aborts the request); afterwards the local step runs to its end.
enum class SignInStep {
    Storing, // the service answered; the user, verifier, shop and session are being stored
    CheckingOffline, // the service could not be reached; the password is checked against this machine
};
using StepCallback = std::function<void(SignInStep step)>;

// Registers a new shop with the service and signs its first user in. No offline path: every
// failure, an unreachable service included, reaches onError and nothing is stored.
// ("register" itself is a reserved word.)
void registerAccount(Storage &storage, const RegistrationForm &form, const SessionCallback &onSession,
    const FailureCallback &onError, QObject *context = nullptr, const StepCallback &onStep = {});

// Signs in with the service; when the service cannot be reached, against the verifier left on
// this machine by an earlier online sign-in of the same address.
void login(Storage &storage, const QString &email, const QString &password, const SessionCallback &onSession,
    const FailureCallback &onError, QObject *context = nullptr, const StepCallback &onStep = {});

// The session at start-up, or nothing when nobody is signed in.
void restoreSession(Storage &storage,
    const std::function<void(const std::optional<Session> &session)> &onResult,
    const FailureCallback &onError, QObject *context = nullptr);

void signOut(Storage &storage, const std::function<void()> &onDone, const FailureCallback &onError,
    QObject *context = nullptr);
