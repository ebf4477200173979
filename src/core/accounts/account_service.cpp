#include "core/accounts/account_service.h"

#include "core/base/texts.h"

#include "core/accounts/account_error.h"
#include "core/base/app_info.h"
#include "core/base/private_files.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Qt's writer does the escaping; only the member order is ours, so one text at a time goes
// through it inside a one-element array whose brackets are dropped.
void appendJsonString(QString &out, const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    out += QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString errorText(const QJsonValue &error)
{
    switch (error.type()) {
    case QJsonValue::String:
        return error.toString();
    case QJsonValue::Double:
        return QString::number(error.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return error.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(error.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Used when settings.ini names no account service: in a development build the development service
// on this machine; in a packaged build nothing, and the first start asks for the address.
constexpr char kDefaultAccountService[] = QELBO_DEFAULT_ACCOUNT_SERVICE;

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Connection, TLS, timeout and proxy failures occupy the codes below 200; everything above
    // describes an HTTP answer that did arrive.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

QString accountServiceSettingsPath()
{
    return QDir(appConfigDir()).filePath(QStringLiteral("settings.ini"));
}

QUrl accountServiceAddress()
{
    const QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
    const QString configured = settings.value(QLatin1String(kAccountServiceKey)).toString().trimmed();
    return checkAccountServiceAddress(
        configured.isEmpty() ? QString::fromLatin1(kDefaultAccountService) : configured);
}

bool isAccountServiceConfigured()
{
    const QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
    return !settings.value(QLatin1String(kAccountServiceKey)).toString().trimmed().isEmpty()
        || kDefaultAccountService[0] != '\0';
}

void storeAccountServiceAddress(const QString &address)
{
    const QUrl url = checkAccountServiceAddress(address);
    // Private before the first write: the settings file replaced on each write keeps the mode of the
    // one it replaces.
    privateFiles::makeFolder(appConfigDir());
    privateFiles::makeFile(accountServiceSettingsPath());
    QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kAccountServiceKey), url.toString());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppError(texts::errors::settingsNotWritten(accountServiceSettingsPath()));
}

QUrl checkAccountServiceAddress(const QString &address)
{
    QString text = address.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http") || url.hasQuery()
        || url.hasFragment())
        throw AppError(texts::errors::badServiceAddress(
            address, accountServiceSettingsPath(), QLatin1String(kAccountServiceKey)));
    if (scheme == u"http" && !isLoopbackHost(url.host()))
        throw AppError(texts::errors::insecureServiceAddress(
            address, accountServiceSettingsPath(), QLatin1String(kAccountServiceKey)));
    return url;
}

QByteArray accountRequestBody(const AccountRequest &request)
{
    QString json = QStringLiteral("{");
    for (qsizetype i = 0; i < request.size(); ++i) {
        if (i > 0)
            json += u',';
        appendJsonString(json, request.at(i).first);
        json += u':';
        appendJsonString(json, request.at(i).second);
    }
    json += u'}';
    return json.toUtf8();
}

void callAccountService(QObject *context, const QString &path, const AccountRequest &request,
    const std::function<void(const QJsonObject &)> &onAnswer,
    const std::function<void(const AccountFailure &)> &onError)
{
    Q_ASSERT(context);
    QUrl url;
    try {
        const QUrl base = accountServiceAddress();
        url = QUrl(base.toString() + path, QUrl::StrictMode);
    } catch (...) {
        // Reported like any other failure: later, on the caller's thread.
        QMetaObject::invokeMethod(
            context, [onError, failure = AccountFailure::fromCurrentException()] { onError(failure); },
            Qt::QueuedConnection);
        return;
    }

    // A manager per request: sign-in sends one request now and then, and parenting it to the
    // context ties the request's life to whoever waits for it.
    auto *manager = new QNetworkAccessManager(context);
    QNetworkRequest httpRequest(url);
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    httpRequest.setTransferTimeout(kAccountServiceTimeoutMs);
    // A redirect could carry the password to an address that was never checked; a 3xx is reported
    // as the refusal it is instead.
    httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager->post(httpRequest, accountRequestBody(request));

    QObject::connect(reply, &QNetworkReply::finished, context, [manager, reply, onAnswer, onError] {
        // The callbacks may well destroy the context (a sign-in screen replaced on success); the
        // manager and the reply, whose signal is still being delivered, must outlive that.
        manager->setParent(nullptr);
        reply->deleteLater();
        manager->deleteLater();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (isTransportFailure(reply->error()) || !status.isValid()) {
            onError({ AccountFailure::Kind::Network, NetworkError().message() });
            return;
        }

        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        const QJsonObject body = document.isObject() ? document.object() : QJsonObject();
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            QString message = errorText(body.value(u"error"));
            // A blank reason would leave the user with an empty error line and no clue.
            if (message.trimmed().isEmpty())
                message = QStringLiteral("HTTP %1").arg(code);
            onError({ AccountFailure::Kind::Account, message });
            return;
        }
        onAnswer(body);
    });
}
