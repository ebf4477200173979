/*
 * Saves a workbook in the background, one export at a time. Both ways of starting ask for a path
 * first, which also marks the export busy, and both end in the same closing step, which clears
 * that mark, shows a toast and emits the finished signal. Ready sheets are written on a
 * thread-pool thread; streamed ones are written on the storage thread while their rows are read.
 * Failures travel back as text in the result, so the window's thread is the one that talks to the
 * user.
 */
#include "gui/reports/workbook_export.h"

#include "core/base/texts.h"
#include "core/exchange/exchange_error.h"
#include "core/storage/storage.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/kit/popups/toast_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kProgressEveryMs = 40;

// What a writing thread hands back: an empty error means success, and cut counts the texts that
// were shortened.
struct Outcome {
    QString error;
    qsizetype cut = 0;
};

// The file's own failure as the user reads it; anything else with the file named.
Outcome failed(const QString &path, const std::exception &e)
{
    if (const auto *exchange = dynamic_cast<const ExchangeError *>(&e))
        return { exchange->message(), 0 };
    return { texts::errors::fileNotWritten(path, QString::fromUtf8(e.what())), 0 };
}

} // namespace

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

QString WorkbookExport::askPath(const QString &suggestedName)
{
    if (m_busy || !m_screen)
        return {};
    // Set before the dialog opens, so another start while it is up gets an empty path and stops.
    // From here each way out must clear it: a cancel does so below, a write in conclude.
    m_busy = true;
    QString path = SaveFileDialog::ask(
        m_screen, texts::exportFile::excel(), suggestedName, texts::exportFile::filter());
    if (path.isEmpty()) {
        m_busy = false;
        return {};
    }
    // Only the last suffix counts, in any case: "a.XLSX" is kept, while "sales.v2" becomes
    // "sales.v2.xlsx".
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    return path;
}

void WorkbookExport::conclude(const QString &path, const QString &error, qsizetype cut)
{
    // Cleared before the signal goes out, so a slot of finished sees the export idle and may start
    // the next one.
    m_busy = false;
    if (m_screen) {
        const QString name = QFileInfo(path).fileName();
        if (!error.isEmpty())
            notify(m_screen, error, NotifyLevel::Error);
        else if (cut > 0)
            notify(m_screen, texts::exportFile::savedCut(name, cut), NotifyLevel::Warn);
        else
            notify(m_screen, texts::exportFile::saved(name), NotifyLevel::Info);
    }
    Q_EMIT finished(path, error);
}

void WorkbookExport::start(const QString &suggestedName, const QList<XlsxSheet> &sheets)
{
    const QString path = askPath(suggestedName);
    if (path.isEmpty())
        return;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // Connected before the future is set, so that even a very quick write can't finish unnoticed.
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, path] {
        const Outcome outcome = watcher->result();
        // Deleted later, not at once, because this runs inside the watcher's own signal.
        watcher->deleteLater();
        conclude(path, outcome.error, outcome.cut);
    });
    // The path and sheets are captured by value and this object is not, so the worker thread
    // doesn't depend on the window living on.
    watcher->setFuture(QtConcurrent::run([path, sheets]() -> Outcome {
        try {
            return { QString(), writeXlsx(path, sheets) };
        } catch (const std::exception &e) {
            return failed(path, e);
        }
    }));
}

void WorkbookExport::startStreamed(const QString &suggestedName, Storage *storage, const Writer &writer)
{
    if (!storage)
        return;
    const QString path = askPath(suggestedName);
    if (path.isEmpty())
        return;
    // Called on the storage thread: the numbers travel to the window's thread, where this object, if
    // it is still there, passes them on.
    QPointer<WorkbookExport> self(this);
    auto report = [self](qint64 done, qint64 total) {
        // Posted to the application object, which doesn't depend on this page. The pointer is
        // checked on the window's thread, and numbers that arrive after the export has ended are
        // dropped by the busy test.
        QMetaObject::invokeMethod(
            qApp,
            [self, done, total] {
                if (self && self->m_busy)
                    Q_EMIT self->progressed(done, total);
            },
            Qt::QueuedConnection);
    };
    storage->run(
        this,
        [path, writer, report](Database &db) -> Outcome {
            QElapsedTimer since;
            since.start();
            // Holds references to locals, so a writer may call it only until it returns. Calls at
            // 10, 30 and 45 ms pass on just the last and restart the clock; done == total gets
            // through regardless of the time.
            const Progress throttled = [&since, &report](qint64 done, qint64 total) {
                if (done == total || since.elapsed() >= kProgressEveryMs) {
                    report(done, total);
                    since.restart();
                }
            };
            // A failing read goes to the storage's own words; the unfinished file goes with the stream.
            try {
                XlsxStream stream(path);
                writer(db, stream, throttled);
                // Closed inside the try, so an ExchangeError raised while finishing the file is
                // reported like one raised while writing rows.
                stream.close();
                return { QString(), stream.textsCut() };
            } catch (const ExchangeError &e) {
                return { e.message(), 0 };
            }
        },
        [this, path](const Outcome &outcome) { conclude(path, outcome.error, outcome.cut); },
        [this, path](const QString &error) { conclude(path, error, 0); });
}
