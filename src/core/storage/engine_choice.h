#pragma once

#include <QString>

#include <memory>

class Database;

// Which engine the till works on: its own file, or a database server that several tills share. The
// owner chooses in the settings; the choice is kept in settings.ini (group "database") and read at
// start, so a change takes effect at the next start. The server's password is never kept there: it
// lives in a password file of the profile's own (pgpass in the configuration folder, 0600), which the
// connection names.
struct ServerAddress {
    // A host name, an IP address, or the folder of a Unix socket (an absolute path).
    QString host;
    int port = 5432;
    QString database;
    QString user;
    bool operator==(const ServerAddress &) const = default;
};

struct EngineChoice {
    enum class Engine { File, Server };
    // How a server on another machine is trusted. Checked: the connection is encrypted and the
    // server's certificate must be signed by a known authority and name the host (verify-full).
    // Unchecked: encrypted, but any certificate is taken, so a machine in the middle goes unnoticed.
    enum class Tls { Checked, Unchecked };

    Engine engine = Engine::File;
    ServerAddress server;
    Tls tls = Tls::Checked;
    // The authority that signed the server's certificate, as a PEM file; empty: the system's own.
    QString caFile;
    bool operator==(const EngineChoice &) const = default;
};

namespace engineChoice {

// The choice in settings.ini of the configuration folder; the file engine when nothing is kept.
EngineChoice load();
// Keeps the choice in settings.ini (made 0600 before the first write). Throws AppError when the file
// cannot be written.
void store(const EngineChoice &choice);

// The profile's password file, beside settings.ini.
QString passwordFilePath();

// Whether the host is this machine: a Unix socket folder, an empty host (libpq's default socket),
// "localhost", or a loopback address. Such a connection may go without TLS.
bool isLocal(const QString &host);

// The first thing wrong with the server's fields, in Russian; empty when they can be used.
QString problem(const EngineChoice &choice);

// One value as libpq's keyword/value syntax takes it: always quoted, with \ and ' escaped, so that
// nothing in it can end the value and add a parameter of its own.
QString quoted(const QString &value);

// The connection string for the chosen server: host, port, database, user, the TLS rule that fits
// the host, a time limit for connecting, and either the password file (at start) or a password given
// directly (a check of fields not yet saved). Throws AppError when the system's certificates are asked
// for and none are found.
struct Credentials {
    QString passwordFile;
    QString password; // used instead of the file when not empty
};
QString connectionString(const EngineChoice &choice, const Credentials &credentials);

// Whether a password can be kept in the password file; the reason in Russian when not.
QString passwordProblem(const QString &password);

// Connects to the chosen server once, preparing nothing there: what "Проверить соединение" does.
// Throws DatabaseError worded for the shop ("Сервер не отвечает", "Неверный пароль", "База данных не
// подготовлена", the server's words after them), or AppError for fields that cannot be used.
void checkConnection(const EngineChoice &choice, const Credentials &credentials);

// The till's database on the chosen server, with the password from the profile's password file and
// the server's migrations applied: what the application opens at start. Throws as checkConnection.
std::unique_ptr<Database> openServer(const EngineChoice &choice);

// The system's bundle of trusted authorities for libpq releases that cannot name it themselves; empty
// when none of the usual places has one.
QString systemCertificates();

} // namespace engineChoice

// libpq's password file: lines of host:port:database:user:password, ':' and '\' in a field escaped
// with '\'. libpq ignores a file that others may read, so it is written 0600.
namespace passwordFile {

// One field escaped.
QString escaped(const QString &field);
// The line for an address and its password.
QString line(const ServerAddress &address, const QString &password);
// Writes the password for the address into the file at path: the line for the same address is
// replaced, other lines are kept. The file is replaced whole, 0600 from its creation. Throws AppError
// when it cannot be written.
void store(const QString &path, const ServerAddress &address, const QString &password);
// Whether the file holds a password for exactly this address.
bool holds(const QString &path, const ServerAddress &address);

} // namespace passwordFile
