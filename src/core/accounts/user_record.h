#pragma once

#include <QString>

// A local user as screens see it. The password verifier is deliberately absent: it never leaves
// the accounts code.
struct UserRecord {
    qint64 id = 0;
    QString remote_id; // the service's identifier as text; empty when the service sent none
    QString email;
    QString display_name;
    QString role; // "owner" or "cashier"

    bool operator==(const UserRecord &) const = default;
};
