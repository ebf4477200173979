/*
 * Answers shop registration and login over HTTP on the loopback address, in JSON. A handler parses
 * the body, takes its required text fields, asks the store and replies with the user, the shop and
 * a new token. Helpers report a bad request by throwing ServiceError, which the wrapper around the
 * handlers turns into an error reply, so no helper needs the response object. Call bind before
 * listen.
 */
#include "account_server.h"

#include "account_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <httplib.h>
#include <openssl/rand.h>

#include <cstdio>

namespace {

QString jsonString(const QString &text)
{
    // A one-element array is the shortest way to borrow Qt's escaping for a lone string.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    // Cutting the first and last byte removes the brackets: ["a"] becomes "a", with its quotes
    // kept.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

std::string token()
{
    // 32 random bytes become 64 hexadecimal characters.
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ServiceError(500, QStringLiteral("Нет случайных чисел для токена"));
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex().toStdString();
}

// Members in the order the client documentation lists them.
std::string authAnswer(const ServiceUser &user)
{
    // The id fills %1 first; the call with several strings then fills %2 to %7 in one pass, so a
    // shop named "%7" stays as typed and is not replaced by the token. Only %7 has quotes in the
    // template, because jsonString brings its own and a hexadecimal token needs no escaping.
    const QString json
        = QStringLiteral(R"({"user":{"id":%1,"email":%2,"displayName":%3,"role":%4},)"
                         R"("shop":{"name":%5,"businessType":%6},"token":"%7"})")
              .arg(user.id)
              .arg(jsonString(user.email), jsonString(user.displayName), jsonString(user.role),
                  jsonString(user.shopName), jsonString(user.businessType), QString::fromStdString(token()));
    return json.toStdString();
}

void sendJson(httplib::Response &res, int status, const std::string &json)
{
    res.status = status;
    res.set_content(json, "application/json; charset=utf-8");
}

void sendError(httplib::Response &res, int status, const QString &message)
{
    sendJson(res, status, QStringLiteral(R"({"error":%1})").arg(jsonString(message)).toStdString());
}

QJsonObject requestObject(const httplib::Request &req)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    if (error.error != QJsonParseError::NoError)
        throw ServiceError(400,
            QStringLiteral("Тело запроса не является корректным JSON (ошибка около позиции %1)")
                .arg(error.offset));
    // Valid JSON can still be an array, such as [1], which has no named members to read.
    if (!document.isObject())
        throw ServiceError(400, QStringLiteral("Тело запроса должно быть JSON-объектом"));
    return document.object();
}

QString member(const QJsonObject &body, const QString &name)
{
    const QJsonValue value = body.value(name);
    // An absent member and an explicit null get the same 400. An empty string passes, so judging
    // it is left to the store.
    if (value.isUndefined() || value.isNull())
        throw ServiceError(400, QStringLiteral("В запросе нет поля «%1»").arg(name));
    if (!value.isString())
        throw ServiceError(400, QStringLiteral("Поле «%1» должно быть текстом").arg(name));
    return value.toString();
}

// Every handler answers JSON, including its failures; nothing about a password is ever printed.
template <typename Handler> httplib::Server::Handler guarded(Handler handler)
{
    // The handler is captured by value because the server keeps this closure after the registering
    // call has returned. A ServiceError keeps its own status; other standard exceptions become a
    // 500.
    return [handler](const httplib::Request &req, httplib::Response &res) {
        try {
            handler(req, res);
        } catch (const ServiceError &e) {
            sendError(res, e.status(), e.message());
        } catch (const std::exception &e) {
            sendError(res, 500,
                QStringLiteral("Внутренняя ошибка сервера авторизации: %1").arg(QString::fromUtf8(e.what())));
        }
    };
}

} // namespace

// The routes capture this and reach the store through a reference, so the store must outlive the
// server.
AccountServer::AccountServer(AccountStore &store)
    : m_store(store)
    , m_server(std::make_unique<httplib::Server>())
{
    m_server->Post("/api/register", guarded([this](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject body = requestObject(req);
        // C++ leaves the order of evaluating arguments open, so when several fields are missing,
        // which one the 400 names is not fixed.
        const ServiceUser user = m_store.registerShop(member(body, QStringLiteral("email")),
            member(body, QStringLiteral("password")), member(body, QStringLiteral("displayName")),
            member(body, QStringLiteral("shopName")), member(body, QStringLiteral("businessType")));
        sendJson(res, 200, authAnswer(user));
    }));
    m_server->Post("/api/login", guarded([this](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject body = requestObject(req);
        const std::optional<ServiceUser> user
            = m_store.login(member(body, QStringLiteral("email")), member(body, QStringLiteral("password")));
        // An empty result is a refused login, answered with one message that names both mail and
        // password.
        if (!user)
            throw ServiceError(401, QStringLiteral("Неверная почта или пароль"));
        sendJson(res, 200, authAnswer(*user));
    }));
    const auto unknown = guarded([](const httplib::Request &req, httplib::Response &) {
        throw ServiceError(404,
            QStringLiteral("Нет такого адреса: %1 %2")
                .arg(QString::fromStdString(req.method), QString::fromStdString(req.path)));
    });
    // httplib tries routes in the order they were registered, so the catch-all must follow the
    // real ones or it would take their requests. A GET to /api/login also ends here with a 404.
    m_server->Post(".*", unknown);
    m_server->Get(".*", unknown);
    // Flushing after each line lets a reader on a pipe see it at once, since stdout is usually
    // block-buffered there.
    m_server->set_logger([](const httplib::Request &req, const httplib::Response &res) {
        std::printf("%s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
        std::fflush(stdout);
    });
}

AccountServer::~AccountServer() = default;

// Returns the bound port, or -1 on failure. With port 0 the system picks a free one, so callers
// must use the returned number.
int AccountServer::bind(int port)
{
    if (port == 0)
        return m_server->bind_to_any_port("127.0.0.1");
    return m_server->bind_to_port("127.0.0.1", port) ? port : -1;
}

// Blocks the calling thread, serving requests until the server stops.
bool AccountServer::listen()
{
    return m_server->listen_after_bind();
}
