#pragma once

#include <QString>

// What the registration form sends, member for member, texts exactly as typed.
struct RegistrationForm {
    QString email;
    QString password;
    QString displayName;
    QString shopName;
    QString businessType = QStringLiteral("bookshop");
};
