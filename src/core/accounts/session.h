#pragma once

#include "core/accounts/user_record.h"

#include <QJsonObject>

// The signed-in context: who works and for which shop. The shop object is kept whole, as the
// service sent it; screens read "name" and "businessType" from it.
struct Session {
    UserRecord user;
    QJsonObject shop;

    bool isOwner() const { return user.role == QLatin1String("owner"); }
};
