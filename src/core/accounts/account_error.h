#pragma once

#include "core/base/app_error.h"

// The account service could not be reached at all: no connection, no name, refused, broken TLS or
// no answer in time. Sign-in falls back to the local verifier on this error and on no other.
class NetworkError : public AppError {
public:
    NetworkError()
        : AppError(QStringLiteral("network"))
    { }
};

// The account service (or the offline check standing in for it) said no; the text is meant for the
// user as it is.
class AccountError : public AppError {
public:
    using AppError::AppError;
};
