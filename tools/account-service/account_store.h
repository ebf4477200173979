#pragma once

#include <QString>

#include <mutex>
#include <optional>
#include <stdexcept>

struct sqlite3;

// A refusal with the HTTP status it maps to and a Russian text for the "error" member.
class ServiceError : public std::runtime_error {
public:
    ServiceError(int status, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_status(status)
        , m_message(message)
    { }
    int status() const { return m_status; }
    const QString &message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};

// A user together with the shop it belongs to, as the answers describe it.
struct ServiceUser {
    qint64 id = 0;
    QString email;
    QString displayName;
    QString role;
    QString shopName;
    QString businessType;
};

// The service's own accounts: shops and their users, with PBKDF2 password hashes, in one SQLite
// file. Safe to call from the server's worker threads.
class AccountStore {
public:
    explicit AccountStore(const QString &path);
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // A new shop with this user as its owner. 400 for unusable input, 409 for a taken address.
    ServiceUser registerShop(const QString &email, const QString &password, const QString &displayName,
        const QString &shopName, const QString &businessType);
    // Nothing when the address is unknown or the password wrong; the caller cannot tell which.
    std::optional<ServiceUser> login(const QString &email, const QString &password);
    // A cashier in the shop of the owner with ownerEmail.
    ServiceUser addCashier(
        const QString &ownerEmail, const QString &email, const QString &displayName, const QString &password);

    // Addresses are compared and stored trimmed and in lower case.
    static QString normalizedEmail(const QString &email);

private:
    void exec(const char *sql);
    std::optional<ServiceUser> findUser(const QString &email, QString *passwordHash);
    ServiceUser insertUser(qint64 shopId, const QString &email, const QString &passwordHash,
        const QString &displayName, const QString &role);
    [[noreturn]] void fail(const char *what);

    std::mutex m_mutex;
    sqlite3 *m_db = nullptr;
};
