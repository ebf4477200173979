#include "gui/reports/workbook_export.h"

#include "core/base/texts.h"
#include "core/exchange/exchange_error.h"
#include "gui/kit/save_file_dialog.h"
#include "gui/kit/toast_host.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

WorkbookExport::WorkbookExport(QWidget *screen)
    : QObject(screen)
    , m_screen(screen)
{ }

QString WorkbookExport::fileName(const QString &stem, const QString &from, const QString &to)
{
    QString name = stem;
    for (const QString &day : { from, to }) {
        if (!day.isEmpty())
            name += QLatin1Char('_') + day;
    }
    return name + QStringLiteral(".xlsx");
}

void WorkbookExport::start(const QString &suggestedName, const QList<XlsxSheet> &sheets)
{
    if (m_busy || !m_screen)
        return;
    m_busy = true;
    QString path = SaveFileDialog::ask(
        m_screen, texts::exportFile::excel(), suggestedName, texts::exportFile::filter());
    if (path.isEmpty()) {
        m_busy = false;
        return;
    }
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");

    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
        const QString error = watcher->result();
        watcher->deleteLater();
        m_busy = false;
        if (m_screen) {
            notify(m_screen, error.isEmpty() ? texts::exportFile::saved(QFileInfo(path).fileName()) : error,
                error.isEmpty() ? NotifyLevel::Info : NotifyLevel::Error);
        }
        Q_EMIT finished(path, error);
    });
    watcher->setFuture(QtConcurrent::run([path, sheets]() -> QString {
        try {
            writeXlsx(path, sheets);
            return {};
        } catch (const ExchangeError &e) {
            return e.message();
        } catch (const std::exception &e) {
            return texts::errors::fileNotWritten(path, QString::fromUtf8(e.what()));
        }
    }));
}
