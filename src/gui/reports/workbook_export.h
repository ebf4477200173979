#pragma once

#include "core/exchange/xlsx_writer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class Database;
class Storage;

// "Экспорт в Excel" of a screen: asks where to save (Downloads, a suggested name with the dates of the
// range), writes the sheets away from the window's thread so a large table does not freeze it, and
// tells the outcome in a toast, with the number of texts cut to a cell's limit if any. A second export
// while one is being written does nothing.
class WorkbookExport : public QObject {
    Q_OBJECT
public:
    // Fills the open workbook from the database on the storage thread; progress(done, total) may be
    // called as often as it likes, it reaches the screen every few dozen milliseconds.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    using Writer = std::function<void(Database &db, XlsxStream &stream, const Progress &progress)>;

    explicit WorkbookExport(QWidget *screen);

    // "история_2026-11-15_2026-12-15.xlsx"; an open end of the range is left out of the name.
    static QString fileName(const QString &stem, const QString &from, const QString &to);

    bool isBusy() const { return m_busy; }
    // The sheets are taken now, as the screen shows them; nothing is written when the user cancels.
    void start(const QString &suggestedName, const QList<XlsxSheet> &sheets);
    // The rows are read while the file is written, however many there are.
    void startStreamed(const QString &suggestedName, Storage *storage, const Writer &writer);

Q_SIGNALS:
    void progressed(qint64 done, qint64 total);
    // error is empty on success.
    void finished(const QString &path, const QString &error);

private:
    QString askPath(const QString &suggestedName);
    void conclude(const QString &path, const QString &error, qsizetype cut);

    QPointer<QWidget> m_screen;
    bool m_busy = false;
};
