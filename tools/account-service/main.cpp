// The development account service: what the application talks to when no real one is at hand.

#include "account_server.h"
#include "account_store.h"

#include <QDir>
#include <QMap>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char kUsage[] = R"(Сервер авторизации Qelbo для разработки и тестов.

  qelbo-account-service [serve] [--port ПОРТ] [--db ФАЙЛ]
      Слушает http://127.0.0.1:ПОРТ (по умолчанию 8787; 0 — любой свободный порт).
      Принимает POST /api/register и /api/login.

  qelbo-account-service add-cashier --owner ПОЧТА_ВЛАДЕЛЬЦА --email ПОЧТА --name ИМЯ [--password ПАРОЛЬ] [--db ФАЙЛ]
      Добавляет кассира в магазин владельца. Без --password пароль читается из первой строки ввода.

База по умолчанию: %1
)";

QString defaultDatabasePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("qelbo-account-service/accounts.db"));
}

void printErr(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void printOut(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "--name value" pairs after the command word; anything else is a usage error.
bool parseOptions(const QStringList &args, const QStringList &known, QMap<QString, QString> &options)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!known.contains(arg)) {
            printErr(QStringLiteral("Неизвестный параметр: %1").arg(arg));
            return false;
        }
        if (i + 1 >= args.size()) {
            printErr(QStringLiteral("После %1 нужно значение").arg(arg));
            return false;
        }
        options.insert(arg, args.at(++i));
    }
    return true;
}

int serve(const QStringList &args)
{
    QMap<QString, QString> options;
    if (!parseOptions(args, { QStringLiteral("--port"), QStringLiteral("--db") }, options))
        return 2;
    bool ok = true;
    const int port = options.value(QStringLiteral("--port"), QStringLiteral("8787")).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        printErr(QStringLiteral("Некорректный порт: %1").arg(options.value(QStringLiteral("--port"))));
        return 2;
    }
    const QString path = options.value(QStringLiteral("--db"), defaultDatabasePath());
    AccountStore store(path);
    AccountServer server(store);
    const int bound = server.bind(port);
    if (bound < 0) {
        printErr(QStringLiteral("Порт %1 на 127.0.0.1 занят или недоступен").arg(port));
        return 1;
    }
    // Tests read the port from this line when they ask for a free one.
    printOut(
        QStringLiteral("Сервер авторизации слушает http://127.0.0.1:%1 (база: %2)").arg(bound).arg(path));
    return server.listen() ? 0 : 1;
}

int addCashier(const QStringList &args)
{
    QMap<QString, QString> options;
    const QStringList known { QStringLiteral("--owner"), QStringLiteral("--email"), QStringLiteral("--name"),
        QStringLiteral("--password"), QStringLiteral("--db") };
    if (!parseOptions(args, known, options))
        return 2;
    for (const char *required : { "--owner", "--email", "--name" }) {
        if (!options.contains(QLatin1String(required))) {
            printErr(QStringLiteral("Не хватает параметра %1").arg(QLatin1String(required)));
            return 2;
        }
    }
    QString password = options.value(QStringLiteral("--password"));
    if (!options.contains(QStringLiteral("--password"))) {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
    }
    AccountStore store(options.value(QStringLiteral("--db"), defaultDatabasePath()));
    const ServiceUser cashier = store.addCashier(options.value(QStringLiteral("--owner")),
        options.value(QStringLiteral("--email")), options.value(QStringLiteral("--name")), password);
    printOut(QStringLiteral("В магазин «%3» добавлен кассир «%1» (%2)")
                 .arg(cashier.displayName, cashier.email, cashier.shopName));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString command
        = args.isEmpty() || args.first().startsWith(u'-') ? QStringLiteral("serve") : args.takeFirst();
    try {
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))
            || command == u"help") {
            printOut(QString::fromUtf8(kUsage).arg(defaultDatabasePath()));
            return 0;
        }
        if (command == u"serve")
            return serve(args);
        if (command == u"add-cashier")
            return addCashier(args);
        printErr(QStringLiteral("Неизвестная команда: %1\n").arg(command)
            + QString::fromUtf8(kUsage).arg(defaultDatabasePath()));
        return 2;
    } catch (const ServiceError &e) {
        printErr(e.message());
        return 1;
    } catch (const std::exception &e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}
