/*
 * Runs the account service as a child process and lets the code under test find it through the
 * settings file. start() launches it, reads the address from its standard output and keeps the
 * port, which goes into the settings and into the next start(). stop() ends that process, while
 * addCashier() runs the same binary separately on the same accounts file.
 */
#include "support/account_service_process.h"

#include "core/accounts/account_service.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

AccountServiceProcess::AccountServiceProcess(const QString &accountsFile)
    : m_accountsFile(accountsFile)
{ }

AccountServiceProcess::~AccountServiceProcess()
{
    stop();
}

QString AccountServiceProcess::start()
{
    m_process.setProgram(QStringLiteral(ACCOUNT_SERVICE_BIN));
    // m_port is 0 until a start succeeds, then the last reported port, so a restart asks for the
    // same one.
    m_process.setArguments(
        { QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--db"), m_accountsFile });
    // Forwards standard error only; standard output stays readable for the address below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that dies half-way must not leave a server listening behind it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_process.start();
    if (!m_process.waitForStarted())
        return m_process.errorString();
    static const QRegularExpression listening(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    (void)QTest::qWaitFor(
        [&] {
            // peek() leaves the output in place, so each poll matches from its beginning; an early
            // exit ends the wait before the 30 seconds are up.
            match = listening.match(QString::fromUtf8(m_process.peek(4096)));
            return match.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        30000);
    if (!match.hasMatch())
        return QStringLiteral("the account service did not report its address");
    m_port = match.captured(1).toInt();
    QSettings settings(accountServiceSettingsPath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kAccountServiceKey), QStringLiteral("http://127.0.0.1:%1").arg(m_port));
    settings.sync();
    return {};
}

void AccountServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the exit, so that a following start() finds m_process idle.
    m_process.waitForFinished();
}

QString AccountServiceProcess::addCashier(
    const QString &ownerEmail, const QString &email, const QString &name, const QString &password)
{
    QProcess command;
    command.start(QStringLiteral(ACCOUNT_SERVICE_BIN),
        { QStringLiteral("add-cashier"), QStringLiteral("--db"), m_accountsFile, QStringLiteral("--owner"),
            ownerEmail, QStringLiteral("--email"), email, QStringLiteral("--name"), name,
            QStringLiteral("--password"), password });
    if (!command.waitForFinished(60000) || command.exitCode() != 0)
        return QString::fromUtf8(command.readAllStandardError());
    return {};
}
