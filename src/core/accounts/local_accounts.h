#pragma once

#include "core/accounts/session.h"
#include "core/accounts/user_record.h"
#include "core/storage/database.h"
#include "core/storage/user_repository.h"

#include <QJsonObject>

#include <optional>

// The synchronous half of accounts: local user rows, the offline verifier, the persisted session.
// Everything here runs on the storage thread (the derivation is deliberately slow); screens use the
// asynchronous operations of sign_in.h instead.

inline constexpr int kVerifierIterations = 100'000;
inline constexpr int kVerifierKeyBytes = 32;

// PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes with the salt text as salt: 64 lower-case hex
// digits. Throws AppError only if the crypto library itself fails.
QString deriveVerifier(const QString &password, const QString &salt);

// Records a successful remote sign-in: the user, a fresh salt and verifier, the shop and the
// session. Throws when the answer has no user object or the database refuses a value.
Session storeSignIn(Database &db, const QJsonObject &answer, const QString &password);

// The fallback when the service is unreachable. Throws NetworkError when this machine has no
// verifier for the address, AccountError when the password does not match it.
Session offlineSignIn(Database &db, const QString &email, const QString &password);

// The session left by the last sign-in, or nothing when signed out or the user is gone.
std::optional<Session> readStoredSession(Database &db);

// Forgets the session only: the user row, its verifier and the shop stay for the next offline sign-in.
void clearStoredSession(Database &db);
