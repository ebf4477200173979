#pragma once

// The development account service as the application meets it: a separate process on a free loopback
// port with its own accounts file, named in settings.ini of the configuration folder the test uses.

#include <QProcess>
#include <QString>

class AccountServiceProcess {
public:
    explicit AccountServiceProcess(const QString &accountsFile);
    ~AccountServiceProcess();

    // Starts the service (on the port of the previous start, if any) and points settings.ini at it.
    // Returns an empty text or what went wrong.
    QString start();
    void stop();
    int port() const { return m_port; }

    // Adds a cashier to the shop of the owner with the service's own command; empty or the error.
    QString addCashier(
        const QString &ownerEmail, const QString &email, const QString &name, const QString &password);

private:
    QString m_accountsFile;
    QProcess m_process;
    int m_port = 0;
};
