#include "core/accounts/local_accounts.h"

#include "core/accounts/account_error.h"
#include "core/base/texts.h"
#include "core/storage/settings_repository.h"
#include "core/storage/user_repository.h"

#include <QJsonDocument>
#include <QUuid>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

const QString kSessionKey = QStringLiteral("session");
const QString kShopKey = QStringLiteral("shop");

// Several shops can sign in on one computer (an owner and a cashier of another shop share a till),
// so each user keeps the shop it came with; the shared record stays the last one, as it always was.
QString userShopKey(qint64 userId)
{
    return kShopKey + u'.' + QString::number(userId);
}

// The service may send its user id as text or as a number; locally it is text either way.
QString idText(const QJsonValue &id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double value = id.toDouble();
        const qint64 whole = id.toInteger();
        if (double(whole) == value)
            return QString::number(whole);
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

QString textOrNull(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

QString newVerifier(const QString &password)
{
    const QString salt = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return salt + u':' + deriveVerifier(password, salt);
}

// A damaged stored object reads as absent: starting at the sign-in screen beats not starting.
QJsonObject storedObject(Database &db, const QString &key)
{
    const std::optional<QString> text = getSetting(db, key);
    if (!text)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The user's own shop; for a user stored before shops were kept per user, the shared record.
QJsonObject shopOf(Database &db, qint64 userId)
{
    if (getSetting(db, userShopKey(userId)))
        return storedObject(db, userShopKey(userId));
    return storedObject(db, kShopKey);
}

// The table knows two roles; anything else would only surface as the database's CHECK failure after
// part of the answer had been stored, so it is refused before anything is written.
void checkRole(const QJsonValue &role)
{
    const QString text = role.isString() ? role.toString() : QString();
    if (text == u"owner" || text == u"cashier")
        return;
    if (text.isEmpty())
        throw AppError(texts::errors::roleMissing());
    throw AppError(texts::errors::unknownRole(text));
}

void storeSession(Database &db, qint64 userId)
{
    const QJsonObject session { { QStringLiteral("userId"), userId } };
    setSetting(db, kSessionKey, QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
}

} // namespace

QString deriveVerifier(const QString &password, const QString &salt)
{
    const QByteArray pass = password.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    unsigned char key[kVerifierKeyBytes];
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
            reinterpret_cast<const unsigned char *>(saltBytes.constData()), int(saltBytes.size()),
            kVerifierIterations, EVP_sha256(), kVerifierKeyBytes, key)
        != 1)
        throw AppError(QStringLiteral("не удалось вычислить проверочный ключ пароля"));
    QString hex = QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(key), kVerifierKeyBytes).toHex());
    OPENSSL_cleanse(key, sizeof key);
    return hex;
}

Session storeSignIn(Database &db, const QJsonObject &answer, const QString &password)
{
    const QJsonValue userValue = answer.value(u"user");
    if (!userValue.isObject())
        throw AppError(QStringLiteral("в ответе сервера авторизации нет данных пользователя"));
    const QJsonObject user = userValue.toObject();
    checkRole(user.value(u"role"));

    const UserRecord stored = upsertUser(db, idText(user.value(u"id")), textOrNull(user.value(u"email")),
        textOrNull(user.value(u"displayName")), textOrNull(user.value(u"role")));
    storePasswordVerifier(db, stored.id, newVerifier(password));

    // The shop is kept whole; Qt writes its members in key order, which changes no value.
    const QJsonObject shop = answer.value(u"shop").toObject();
    const QString shopText = QString::fromUtf8(QJsonDocument(shop).toJson(QJsonDocument::Compact));
    setSetting(db, kShopKey, shopText);
    setSetting(db, userShopKey(stored.id), shopText);
    storeSession(db, stored.id);
    return { stored, shop };
}

Session offlineSignIn(Database &db, const QString &email, const QString &password)
{
    const std::optional<StoredVerifier> found = findVerifier(db, email.trimmed().toLower());
    const QString verifier = found ? found->verifier : QString();
    // Without a verifier there is nothing to check against: the honest answer is that the server
    // is unreachable, not that the password is wrong.
    if (verifier.isEmpty())
        throw NetworkError();

    const qsizetype colon = verifier.indexOf(u':');
    const QString salt = colon < 0 ? verifier : verifier.left(colon);
    const QByteArray stored = colon < 0 ? QByteArray() : verifier.mid(colon + 1).toLatin1();
    const QByteArray derived = deriveVerifier(password, salt).toLatin1();
    // Constant time, so that the comparison does not tell how much of a guess was right.
    if (stored.size() != derived.size()
        || CRYPTO_memcmp(stored.constData(), derived.constData(), derived.size()) != 0)
        throw AccountError(QStringLiteral("Неверная почта или пароль"));

    const std::optional<UserRecord> user = getUser(db, found->userId);
    if (!user)
        throw AccountError(QStringLiteral("Неверная почта или пароль"));
    storeSession(db, user->id);
    return { *user, shopOf(db, user->id) };
}

std::optional<Session> readStoredSession(Database &db)
{
    const QJsonObject session = storedObject(db, kSessionKey);
    const qint64 userId = session.value(u"userId").toInteger();
    if (userId == 0)
        return std::nullopt;
    const std::optional<UserRecord> user = getUser(db, userId);
    if (!user)
        return std::nullopt;
    return Session { *user, shopOf(db, user->id) };
}

void clearStoredSession(Database &db)
{
    deleteSession(db);
}
