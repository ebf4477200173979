/*
 * Chains each account operation through callbacks: callAccountService carries the request,
 * Storage::run carries the database step, and the outcome ends in the caller's callbacks.
 * registerAccount and login share storeAnswer for the online path, and login adds a second path
 * through offlineSignIn. restoreSession and signOut skip the service and go straight to the
 * storage. Nothing is kept here between calls; what a later step needs travels in the lambdas'
 * captures.
 */
#include "core/accounts/sign_in.h"

#include "core/accounts/account_service.h"
#include "core/accounts/local_accounts.h"
#include "core/storage/storage.h"

#include <QPointer>

#include <variant>

namespace {

using Outcome = std::variant<Session, AccountFailure>;

// Runs a session-giving step on the storage thread. Its exceptions are sorted there, where their
// type is still known, so NetworkError and AccountError reach the caller as what they are.
template <typename Step>
void runSessionStep(Storage &storage, QObject *context, Step step, const SessionCallback &onSession,
    const FailureCallback &onError)
{
    storage.run(
        context,
        [step = std::move(step)](Database &db) -> Outcome {
            try {
                return step(db);
            } catch (...) {
                return AccountFailure::fromCurrentException();
            }
        },
        [onSession, onError](const Outcome &outcome) {
            // get_if gives null when the outcome holds a failure, so the std::get below cannot
            // throw.
            if (const Session *session = std::get_if<Session>(&outcome))
                onSession(*session);
            else
                onError(std::get<AccountFailure>(outcome));
        },
        [onError](const QString &message) {
            // Storage::run hands over a bare text with no exception type behind it, so the kind
            // can only be Other.
            onError({ AccountFailure::Kind::Other, message });
        });
}

// What the service answered to a login or a registration, stored as the new session. The storage
// may be gone by the time the answer comes.
std::function<void(const QJsonObject &)> storeAnswer(Storage &storage, QObject *context,
    const QString &password, const SessionCallback &onSession, const FailureCallback &onError,
    const StepCallback &onStep)
{
    // Everything is captured by value because this lambda runs after storeAnswer has returned,
    // when its reference parameters may no longer exist.
    return [store = QPointer<Storage>(&storage), context, password, onSession, onError, onStep](
               const QJsonObject &answer) {
        if (!store)
            return;
        // onStep defaults to an empty function, and calling an empty std::function throws.
        if (onStep)
            onStep(SignInStep::Storing);
        runSessionStep(
            *store, context, [answer, password](Database &db) { return storeSignIn(db, answer, password); },
            onSession, onError);
    };
}

} // namespace

void registerAccount(Storage &storage, const RegistrationForm &form, const SessionCallback &onSession,
    const FailureCallback &onError, QObject *context, const StepCallback &onStep)
{
    // Must come before the lambdas are built, since they copy the pointer as it is at that moment.
    if (!context)
        context = &storage;
    const AccountRequest request {
        { QStringLiteral("email"), form.email },
        { QStringLiteral("password"), form.password },
        { QStringLiteral("displayName"), form.displayName },
        { QStringLiteral("shopName"), form.shopName },
        { QStringLiteral("businessType"), form.businessType },
    };
    callAccountService(context, QStringLiteral("/api/register"), request,
        storeAnswer(storage, context, form.password, onSession, onError, onStep), onError);
}

void login(Storage &storage, const QString &email, const QString &password, const SessionCallback &onSession,
    const FailureCallback &onError, QObject *context, const StepCallback &onStep)
{
    if (!context)
        context = &storage;
    const AccountRequest request {
        { QStringLiteral("email"), email },
        { QStringLiteral("password"), password },
    };
    // The failure lambda runs later, so it holds a QPointer, which turns null with the storage,
    // where a plain reference would dangle.
    QPointer<Storage> store(&storage);
    callAccountService(context, QStringLiteral("/api/login"), request,
        storeAnswer(storage, context, password, onSession, onError, onStep),
        [store, context, email, password, onSession, onError, onStep](const AccountFailure &failure) {
            // Only a Network failure leads to the local check. Any other kind goes to onError
            // unchanged, so a sign-in the service itself refused is not retried against an older
            // verifier on this machine.
            if (failure.kind != AccountFailure::Kind::Network || !store) {
                onError(failure);
                return;
            }
            if (onStep)
                onStep(SignInStep::CheckingOffline);
            // From here the network failure is dropped: if offlineSignIn throws, onError receives
            // that exception's failure instead.
            runSessionStep(
                *store, context,
                [email, password](Database &db) { return offlineSignIn(db, email, password); }, onSession,
                onError);
        });
}

void restoreSession(Storage &storage, const std::function<void(const std::optional<Session> &)> &onResult,
    const FailureCallback &onError, QObject *context)
{
    // An empty optional is a normal result and goes to onResult; onError is left for a step that
    // failed.
    storage.run(
        context ? context : &storage, [](Database &db) { return readStoredSession(db); },
        [onResult](const std::optional<Session> &session) { onResult(session); },
        [onError](const QString &message) {
            onError({ AccountFailure::Kind::Other, message });
        });
}

void signOut(
    Storage &storage, const std::function<void()> &onDone, const FailureCallback &onError, QObject *context)
{
    storage.run(
        context ? context : &storage, [](Database &db) { clearStoredSession(db); }, [onDone] { onDone(); },
        [onError](const QString &message) {
            onError({ AccountFailure::Kind::Other, message });
        });
}
