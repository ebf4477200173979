#pragma once

#include "core/accounts/user_record.h"
#include "core/storage/database.h"

#include <optional>

// Local copies of the accounts that signed in on this computer, and the persisted session.

// Inserts the user or, for a known e-mail address, takes the new identifier, name and role while
// keeping the local id and the verifier. A null remote_id or role is stored as NULL.
UserRecord upsertUser(Database &db, const QString &remote_id, const QString &email,
    const QString &display_name, const QString &role);
std::optional<UserRecord> getUser(Database &db, qint64 id);

void storePasswordVerifier(Database &db, qint64 userId, const QString &verifier);

struct StoredVerifier {
    qint64 userId = 0;
    QString verifier; // empty when the user never signed in online here
};
// Looks the address up exactly as given.
std::optional<StoredVerifier> findVerifier(Database &db, const QString &email);

// Forgets the session setting; the user rows stay.
void deleteSession(Database &db);
