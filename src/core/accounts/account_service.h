#pragma once

#include "core/accounts/account_failure.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

// Request members in the order they go on the wire; values are sent exactly as given.
using AccountRequest = QList<QPair<QString, QString>>;

inline constexpr char kAccountServiceKey[] = "account_service";

// The network stack has no transfer limit of its own, so a silent server would keep the sign-in
// button busy forever; after this long without progress the request counts as unanswered.
inline constexpr int kAccountServiceTimeoutMs = 60'000;

// settings.ini in the configuration folder, where the base address is kept.
QString accountServiceSettingsPath();

// The configured base address (key "account_service" of settings.ini, else the default), checked
// as checkAccountServiceAddress does.
QUrl accountServiceAddress();

// Accepts https:// anywhere and http:// only on this machine, so that a password never crosses
// a network in the clear. Trailing slashes are dropped, since request paths start with one.
// Throws AppError with a Russian explanation otherwise.
QUrl checkAccountServiceAddress(const QString &address);

// Whether settings.ini or the build names a service to sign in against.
bool isAccountServiceConfigured();

// Checks the address as checkAccountServiceAddress does and keeps it in settings.ini for this and
// every later start. Throws AppError with a Russian explanation when it is refused.
void storeAccountServiceAddress(const QString &address);

// The request as JSON text, members in their given order (a JSON object type would sort them).
QByteArray accountRequestBody(const AccountRequest &request);

// POSTs the request to the base address + path. onAnswer gets the body of a 2xx answer (an empty
// object when the body is empty or not a JSON object); onError gets Network when no answer came,
// Account with the service's "error" text or "HTTP <status>" for any other status, and Other when
// the configured address is unusable. Both run on the caller's thread, never before this returns,
// and not at all once context is destroyed (which also aborts the request).
void callAccountService(QObject *context, const QString &path, const AccountRequest &request,
    const std::function<void(const QJsonObject &answer)> &onAnswer,
    const std::function<void(const AccountFailure &failure)> &onError);
