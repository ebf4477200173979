#pragma once

#include <QString>

#include <stdexcept>

// Every failure that reaches a caller carries a user-facing text; what() is that text in UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
