#include "core/storage/engine_choice.h"

#include "core/base/app_error.h"
#include "core/base/app_info.h"
#include "core/base/private_files.h"
#include "core/base/texts.h"
#include "core/storage/server_database.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QSettings>

#include <libpq-fe.h>

namespace {

// The keys of settings.ini; values are plain words, so that a person can read and fix them.
constexpr char kEngine[] = "database/engine";
constexpr char kHost[] = "database/host";
constexpr char kPort[] = "database/port";
constexpr char kName[] = "database/name";
constexpr char kUser[] = "database/user";
constexpr char kTls[] = "database/tls";
constexpr char kCaFile[] = "database/ca_file";

// A server that does not answer within this many seconds is said to be away, rather than the
// window waiting for the system's own TCP time-out of minutes.
constexpr int kConnectSeconds = 5;

QString settingsPath()
{
    return QDir(appConfigDir()).filePath(QStringLiteral("settings.ini"));
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A character no field of a connection may hold: libpq's strings end at U+0000, and a line break
// would split the password file's line in two.
bool hasControl(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
}

// libpq takes a comma as a list of hosts and whitespace ends a name: neither belongs in one host.
bool isPlainHost(const QString &host)
{
    if (host.startsWith(u'/'))
        return !hasControl(host) && !host.contains(u',');
    return !host.isEmpty() && !hasControl(host)
        && std::none_of(host.cbegin(), host.cend(), [](QChar c) { return c.isSpace() || c == u','; });
}

} // namespace

namespace engineChoice {

EngineChoice load()
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    EngineChoice choice;
    if (settings.value(key(kEngine)).toString() == u"server")
        choice.engine = EngineChoice::Engine::Server;
    choice.server.host = settings.value(key(kHost)).toString();
    choice.server.port = settings.value(key(kPort), 5432).toInt();
    choice.server.database = settings.value(key(kName)).toString();
    choice.server.user = settings.value(key(kUser)).toString();
    if (settings.value(key(kTls)).toString() == u"unchecked")
        choice.tls = EngineChoice::Tls::Unchecked;
    choice.caFile = settings.value(key(kCaFile)).toString();
    return choice;
}

void store(const EngineChoice &choice)
{
    // Private before the first write: the file replaced on each write keeps the mode of the one it
    // replaces.
    privateFiles::makeFolder(appConfigDir());
    privateFiles::makeFile(settingsPath());
    QSettings settings(settingsPath(), QSettings::IniFormat);
    const bool server = choice.engine == EngineChoice::Engine::Server;
    settings.setValue(key(kEngine), server ? QStringLiteral("server") : QStringLiteral("file"));
    settings.setValue(key(kHost), choice.server.host);
    settings.setValue(key(kPort), choice.server.port);
    settings.setValue(key(kName), choice.server.database);
    settings.setValue(key(kUser), choice.server.user);
    settings.setValue(key(kTls),
        choice.tls == EngineChoice::Tls::Unchecked ? QStringLiteral("unchecked") : QStringLiteral("checked"));
    settings.setValue(key(kCaFile), choice.caFile);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppError(texts::errors::settingsNotWritten(settingsPath()));
}

QString passwordFilePath()
{
    return QDir(appConfigDir()).filePath(QStringLiteral("pgpass"));
}

bool isLocal(const QString &host)
{
    if (host.isEmpty() || host.startsWith(u'/'))
        return true;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QString problem(const EngineChoice &choice)
{
    if (choice.engine == EngineChoice::Engine::File)
        return {};
    const ServerAddress &s = choice.server;
    if (!isPlainHost(s.host))
        return texts::engineTab::badHost();
    if (s.port < 1 || s.port > 65535)
        return texts::engineTab::badPort();
    if (s.database.trimmed().isEmpty() || hasControl(s.database))
        return texts::engineTab::badDatabase();
    if (s.user.trimmed().isEmpty() || hasControl(s.user))
        return texts::engineTab::badUser();
    if (!isLocal(s.host) && choice.tls == EngineChoice::Tls::Checked && !choice.caFile.isEmpty()
        && !QFile::exists(choice.caFile))
        return texts::engineTab::caFileMissing(choice.caFile);
    return {};
}

QString quoted(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    for (QChar c : value) {
        if (c == u'\\' || c == u'\'')
            out += u'\\';
        out += c;
    }
    out += u'\'';
    return out;
}

QString systemCertificates()
{
    // Debian and Ubuntu, Fedora and its kin, openSUSE, Alpine, macOS with Homebrew's OpenSSL.
    static const char *const kBundles[] = {
        "/etc/ssl/certs/ca-certificates.crt",
        "/etc/pki/tls/certs/ca-bundle.crt",
        "/etc/ssl/ca-bundle.pem",
        "/etc/ssl/cert.pem",
        "/usr/local/etc/openssl/cert.pem",
    };
    for (const char *bundle : kBundles) {
        QString path = QString::fromLatin1(bundle);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

QString connectionString(const EngineChoice &choice, const Credentials &credentials)
{
    const ServerAddress &s = choice.server;
    QStringList parts;
    const auto add = [&parts](const char *keyword, const QString &value) {
        parts << QString::fromLatin1(keyword) + u'=' + quoted(value);
    };
    add("host", s.host);
    add("port", QString::number(s.port));
    add("dbname", s.database);
    add("user", s.user);
    if (!credentials.password.isEmpty())
        add("password", credentials.password);
    else
        add("passfile", credentials.passwordFile);
    add("connect_timeout", QString::number(kConnectSeconds));
    add("application_name", QString::fromLatin1(kAppName));
    if (isLocal(s.host)) {
        // This machine's own traffic: encrypted when the server offers it, never required.
        add("sslmode", QStringLiteral("prefer"));
    } else if (choice.tls == EngineChoice::Tls::Unchecked) {
        add("sslmode", QStringLiteral("require"));
    } else {
        add("sslmode", QStringLiteral("verify-full"));
        QString authority = choice.caFile;
        if (authority.isEmpty()) {
            // libpq names the system's store itself from release 16; before, the bundle is given.
            authority = PQlibVersion() >= 160000 ? QStringLiteral("system") : systemCertificates();
            if (authority.isEmpty())
                throw AppError(texts::engineTab::noSystemCertificates());
        }
        add("sslrootcert", authority);
    }
    return parts.join(u' ');
}

QString passwordProblem(const QString &password)
{
    return hasControl(password) ? texts::engineTab::badPassword() : QString();
}

void checkConnection(const EngineChoice &choice, const Credentials &credentials)
{
    if (const QString wrong = problem(choice); !wrong.isEmpty())
        throw AppError(wrong);
    ServerDatabase::open(connectionString(choice, credentials), {});
}

std::unique_ptr<Database> openServer(const EngineChoice &choice)
{
    if (const QString wrong = problem(choice); !wrong.isEmpty())
        throw AppError(wrong);
    return ServerDatabase::open(connectionString(choice, { passwordFilePath(), {} }));
}

} // namespace engineChoice

namespace passwordFile {

QString escaped(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (QChar c : field) {
        if (c == u'\\' || c == u':')
            out += u'\\';
        out += c;
    }
    return out;
}

namespace {

// The first four fields of a line, as libpq compares them with a connection: an empty host or the
// default socket is "localhost".
QString addressPart(const ServerAddress &address)
{
    const QString host = address.host.isEmpty() ? QStringLiteral("localhost") : address.host;
    return QStringList { escaped(host), QString::number(address.port), escaped(address.database),
        escaped(address.user) }
               .join(u':')
        + u':';
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

QString line(const ServerAddress &address, const QString &password)
{
    return addressPart(address) + escaped(password);
}

void store(const QString &path, const ServerAddress &address, const QString &password)
{
    const QString prefix = addressPart(address);
    QStringList lines;
    for (const QString &kept : readLines(path))
        if (!kept.startsWith(prefix))
            lines << kept;
    lines << line(address, password);
    privateFiles::makeFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Private from the start: the temporary file QSaveFile writes takes this mode before any byte.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 || !file.commit())
        throw AppError(texts::engineTab::passwordNotStored(path));
    privateFiles::tighten(path);
}

bool holds(const QString &path, const ServerAddress &address)
{
    const QString prefix = addressPart(address);
    const QStringList lines = readLines(path);
    return std::any_of(
        lines.cbegin(), lines.cend(), [&prefix](const QString &l) { return l.startsWith(prefix); });
}

} // namespace passwordFile
