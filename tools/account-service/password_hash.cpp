#include "password_hash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr int kIterations = 100'000;
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pass = password.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
            reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
            EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes");
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()),
            QString::fromLatin1(derive(password, salt, kIterations).toHex()));
}

bool checkPassword(const QString &password, const QString &hash)
{
    const QStringList parts = hash.split(u'$');
    if (parts.size() != 4 || parts.at(0) != u"pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray stored = QByteArray::fromHex(parts.at(3).toLatin1());
    const QByteArray derived = derive(password, salt, iterations);
    return stored.size() == derived.size()
        && CRYPTO_memcmp(stored.constData(), derived.constData(), derived.size()) == 0;
}

void burnPasswordCheck(const QString &password)
{
    derive(password, QByteArray(kSaltBytes, '\0'), kIterations);
}
