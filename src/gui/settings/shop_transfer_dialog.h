#pragma once

#include "gui/kit/popups/modal.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>

class Button;
class QLabel;
class QProgressBar;
class QThread;

// Moving this till's shop onto the database server, or the server's shop into a new file: a short
// word on what happens, then the copy on a thread of its own with a bar and the table being copied,
// while the window keeps answering. Escape and a click beside the dialog do nothing while it runs.
// The outcome stays in the dialog and in a toast; the owner hears it through finished() and decides
// what follows (for a move, switching the till over to the server).
class ShopTransferDialog : public Modal {
    Q_OBJECT
public:
    enum class Direction { ToServer, ToFile };
    enum class Stage { Ready, Running, Done, Failed };

    // filePath: the till's file (ToServer, read) or the new file (ToFile, made). serverConnection: the
    // libpq connection string of the server's database.
    ShopTransferDialog(
        QWidget *owner, Direction direction, const QString &filePath, const QString &serverConnection);
    ~ShopTransferDialog() override;

    Stage stage() const { return m_stage; }
    Button *startButton() const { return m_start; }
    Button *closeButton() const { return m_close; }
    QProgressBar *progressBar() const { return m_bar; }
    QLabel *statusLabel() const { return m_status; }

    // Starts the copy (as the start button does).
    void start();

Q_SIGNALS:
    void progressed(qint64 done, qint64 total);
    // The copy ended: committed (ok) or not, with the message shown.
    void finished(bool ok, const QString &message);

protected:
    QRect panelGeometry() const override;

private:
    void showProgress(qint64 done, qint64 total, const QString &table);
    void finish(bool ok, const QString &message);

    Direction m_direction;
    QString m_filePath;
    QString m_connection;
    Stage m_stage = Stage::Ready;
    QLabel *m_intro;
    QLabel *m_status;
    QProgressBar *m_bar;
    Button *m_start;
    Button *m_close;
    QThread *m_thread = nullptr;
    QElapsedTimer m_shown; // the bar is redrawn at most every few milliseconds
    QString m_table; // the table last shown
};
