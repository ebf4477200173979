/*
 * Keeps user accounts in the users table, with email as the key for upserts and password lookups
 * and id for the rest. Reads that find no row return nullopt, while an upsert that cannot read its
 * row back throws. The password hash is written and read apart from the profile, so a UserRecord
 * never carries it.
 */
#include "core/storage/user_repository.h"

#include "core/base/texts.h"

namespace {

// Only a null string becomes SQL NULL; an empty one is stored as empty text.
QVariant textOrNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Columns are found by name, so a query feeding this must select all five, in any order.
UserRecord userFromRow(const Row &row)
{
    UserRecord user;
    user.id = row.value(u"id").toLongLong();
    user.remote_id = row.value(u"remote_id").toString();
    user.email = row.value(u"email").toString();
    user.display_name = row.value(u"display_name").toString();
    user.role = row.value(u"role").toString();
    return user;
}

} // namespace

UserRecord upsertUser(Database &db, const QString &remote_id, const QString &email,
    const QString &display_name, const QString &role)
{
    // On a known email the row keeps its id and password_hash, since the update names neither.
    db.execute(QStringLiteral("INSERT INTO users (remote_id, email, display_name, role) VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (email) DO UPDATE SET remote_id = excluded.remote_id, "
                              "display_name = excluded.display_name, role = excluded.role"),
        { textOrNull(remote_id), textOrNull(email), textOrNull(display_name), textOrNull(role) });
    // Read back by email because the row may be new or updated, and the caller needs its id either
    // way.
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT id, remote_id, email, display_name, role FROM users WHERE email = ?"),
        { email });
    if (rows.isEmpty())
        throw DatabaseError(texts::errors::userMissingAfterWrite(email));
    return userFromRow(rows.first());
}

std::optional<UserRecord> getUser(Database &db, qint64 id)
{
    const QList<Row> rows = db.select(
        QStringLiteral("SELECT id, remote_id, email, display_name, role FROM users WHERE id = ?"), { id });
    if (rows.isEmpty())
        return std::nullopt;
    return userFromRow(rows.first());
}

void storePasswordVerifier(Database &db, qint64 userId, const QString &verifier)
{
    // An id that matches no user changes nothing.
    db.execute(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), { verifier, userId });
}

std::optional<StoredVerifier> findVerifier(Database &db, const QString &email)
{
    const QList<Row> rows
        = db.select(QStringLiteral("SELECT id, password_hash FROM users WHERE email = ?"), { email });
    // Nullopt means only that no user has this email; a user whose hash is NULL still gives a
    // result, with an empty verifier.
    if (rows.isEmpty())
        return std::nullopt;
    return StoredVerifier { rows.first().value(u"id").toLongLong(),
        rows.first().value(u"password_hash").toString() };
}

void deleteSession(Database &db)
{
    // Deleting when there is no such row is harmless, so this can be repeated.
    db.execute(QStringLiteral("DELETE FROM settings WHERE key = 'session'"));
}
