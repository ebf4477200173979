#pragma once

#include <optional>

#include "core/accounts/user_record.h"

#include <QJsonObject>

// The signed-in context: who works and for which shop. The shop object is kept whole, as the
// service sent it; screens read "name" and "businessType" from it.
struct Session {
    UserRecord user;
    QJsonObject shop;

    bool isOwner() const { return user.role == QLatin1String("owner"); }
    // Who the documents posted in this session are written under; none without a stored user.
    std::optional<qint64> userId() const { return user.id > 0 ? std::optional(user.id) : std::nullopt; }
};
