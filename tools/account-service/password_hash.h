#pragma once

#include <QString>

// Password hashes of the form "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>".
QString hashPassword(const QString &password);
bool checkPassword(const QString &password, const QString &hash);
// Spends the same time as a real check, so that an unknown address answers no faster.
void burnPasswordCheck(const QString &password);
