#pragma once

#include <QString>

#include <exception>

// A file of the catalogue exchange (or a report export) could not be read or written. The message is
// a Russian sentence for the user, with any library's own words only as a detail after it.
class ExchangeError : public std::exception {
public:
    explicit ExchangeError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    { }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
