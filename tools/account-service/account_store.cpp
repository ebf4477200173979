#include "account_store.h"

#include "password_hash.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <memory>

namespace {

const char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS shops (
  id            INTEGER PRIMARY KEY,
  name          TEXT NOT NULL,
  business_type TEXT NOT NULL,
  created_at    TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS users (
  id            INTEGER PRIMARY KEY,
  shop_id       INTEGER NOT NULL REFERENCES shops (id),
  email         TEXT NOT NULL UNIQUE,
  display_name  TEXT NOT NULL,
  role          TEXT NOT NULL CHECK (role IN ('owner', 'cashier')),
  password_hash TEXT NOT NULL,
  created_at    TEXT NOT NULL DEFAULT (datetime('now'))
);
)";

const QStringList kBusinessTypes { QStringLiteral("bookshop"), QStringLiteral("retail"),
    QStringLiteral("wholesale"), QStringLiteral("production") };

struct StatementDeleter {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

QString columnText(sqlite3_stmt *s, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(s, column)) : QString();
}

void bindText(sqlite3_stmt *s, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void requireEmail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    if (at <= 0 || at != email.lastIndexOf(u'@') || at == email.size() - 1 || email.contains(u' '))
        throw ServiceError(400, QStringLiteral("Некорректный адрес эл. почты: «%1»").arg(email));
}

void requirePassword(const QString &password)
{
    if (password.size() < 6)
        throw ServiceError(400, QStringLiteral("Пароль должен быть не короче 6 символов"));
}

QString requireName(const QString &name, const QString &whatIsMissing)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw ServiceError(400, whatIsMissing);
    return trimmed;
}

} // namespace

AccountStore::AccountStore(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        fail("open");
    sqlite3_busy_timeout(m_db, 5000);
    // WAL lets the add-cashier command write while a server holds the file open.
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA foreign_keys = ON");
    exec(kSchema);
}

AccountStore::~AccountStore()
{
    sqlite3_close(m_db);
}

QString AccountStore::normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

void AccountStore::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

void AccountStore::fail(const char *what)
{
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("нет памяти");
    throw ServiceError(500,
        QStringLiteral("Ошибка базы сервера авторизации (%1): %2")
            .arg(QString::fromUtf8(what).simplified().left(60), detail));
}

std::optional<ServiceUser> AccountStore::findUser(const QString &email, QString *passwordHash)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db,
            "SELECT u.id, u.email, u.display_name, u.role, u.password_hash, s.name, s.business_type "
            "FROM users u JOIN shops s ON s.id = u.shop_id WHERE u.email = ?",
            -1, &raw, nullptr)
        != SQLITE_OK)
        fail("select user");
    Statement s(raw);
    bindText(raw, 1, email);
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail("select user");
    ServiceUser user { sqlite3_column_int64(raw, 0), columnText(raw, 1), columnText(raw, 2),
        columnText(raw, 3), columnText(raw, 5), columnText(raw, 6) };
    if (passwordHash)
        *passwordHash = columnText(raw, 4);
    return user;
}

ServiceUser AccountStore::insertUser(qint64 shopId, const QString &email, const QString &passwordHash,
    const QString &displayName, const QString &role)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db,
            "INSERT INTO users (shop_id, email, display_name, role, password_hash) "
            "VALUES (?, ?, ?, ?, ?)",
            -1, &raw, nullptr)
        != SQLITE_OK)
        fail("insert user");
    Statement s(raw);
    sqlite3_bind_int64(raw, 1, shopId);
    bindText(raw, 2, email);
    bindText(raw, 3, displayName);
    bindText(raw, 4, role);
    bindText(raw, 5, passwordHash);
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_CONSTRAINT)
        throw ServiceError(409, QStringLiteral("Пользователь с почтой %1 уже зарегистрирован").arg(email));
    if (rc != SQLITE_DONE)
        fail("insert user");
    const std::optional<ServiceUser> user = findUser(email, nullptr);
    if (!user)
        fail("insert user");
    return *user;
}

ServiceUser AccountStore::registerShop(const QString &email, const QString &password,
    const QString &displayName, const QString &shopName, const QString &businessType)
{
    const QString address = normalizedEmail(email);
    requireEmail(address);
    requirePassword(password);
    const QString name = requireName(displayName, QStringLiteral("Укажите имя"));
    const QString shop = requireName(shopName, QStringLiteral("Укажите название магазина"));
    if (!kBusinessTypes.contains(businessType))
        throw ServiceError(400, QStringLiteral("Неизвестный тип бизнеса: «%1»").arg(businessType));
    // The slow part runs before the lock, so one registration does not stall every other request.
    const QString hash = hashPassword(password);

    const std::lock_guard lock(m_mutex);
    if (findUser(address, nullptr))
        throw ServiceError(409, QStringLiteral("Пользователь с почтой %1 уже зарегистрирован").arg(address));
    exec("BEGIN IMMEDIATE");
    try {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(
                m_db, "INSERT INTO shops (name, business_type) VALUES (?, ?)", -1, &raw, nullptr)
            != SQLITE_OK)
            fail("insert shop");
        Statement s(raw);
        bindText(raw, 1, shop);
        bindText(raw, 2, businessType);
        if (sqlite3_step(raw) != SQLITE_DONE)
            fail("insert shop");
        ServiceUser user
            = insertUser(sqlite3_last_insert_rowid(m_db), address, hash, name, QStringLiteral("owner"));
        exec("COMMIT");
        return user;
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<ServiceUser> AccountStore::login(const QString &email, const QString &password)
{
    QString hash;
    std::optional<ServiceUser> user;
    {
        const std::lock_guard lock(m_mutex);
        user = findUser(normalizedEmail(email), &hash);
    }
    if (!user) {
        burnPasswordCheck(password);
        return std::nullopt;
    }
    if (!checkPassword(password, hash))
        return std::nullopt;
    return user;
}

ServiceUser AccountStore::addCashier(
    const QString &ownerEmail, const QString &email, const QString &displayName, const QString &password)
{
    const QString owner = normalizedEmail(ownerEmail);
    const QString address = normalizedEmail(email);
    requireEmail(address);
    requirePassword(password);
    const QString name = requireName(displayName, QStringLiteral("Укажите имя кассира"));
    const QString hash = hashPassword(password);

    const std::lock_guard lock(m_mutex);
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT shop_id, role FROM users WHERE email = ?", -1, &raw, nullptr)
        != SQLITE_OK)
        fail("select owner");
    Statement s(raw);
    bindText(raw, 1, owner);
    if (sqlite3_step(raw) != SQLITE_ROW)
        throw ServiceError(404, QStringLiteral("Владелец с почтой %1 не найден").arg(owner));
    if (columnText(raw, 1) != u"owner")
        throw ServiceError(
            400, QStringLiteral("%1 не владелец магазина: кассиров добавляет владелец").arg(owner));
    const qint64 shopId = sqlite3_column_int64(raw, 0);
    s.reset();
    return insertUser(shopId, address, hash, name, QStringLiteral("cashier"));
}
