#pragma once

#include "core/exchange/xlsx_writer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// "Экспорт в Excel" of a screen: asks where to save (Downloads, a suggested name with the dates of the
// range), writes the sheets on a worker thread so a large table does not freeze the window, and tells
// the outcome in a toast. A second export while one is being written does nothing.
class WorkbookExport : public QObject {
    Q_OBJECT
public:
    explicit WorkbookExport(QWidget *screen);

    // "история_2026-11-15_2026-12-15.xlsx"; an open end of the range is left out of the name.
    static QString fileName(const QString &stem, const QString &from, const QString &to);

    bool isBusy() const { return m_busy; }
    // The sheets are taken now, as the screen shows them; nothing is written when the user cancels.
    void start(const QString &suggestedName, const QList<XlsxSheet> &sheets);

Q_SIGNALS:
    // error is empty on success.
    void finished(const QString &path, const QString &error);

private:
    QPointer<QWidget> m_screen;
    bool m_busy = false;
};
