#pragma once

#include "core/storage/engine_choice.h"
#include "core/storage/storage.h"

#include <QWidget>

#include <memory>
#include <optional>

class Button;
class DatabasePanel;
class QLabel;
class StartInterrupt;

// The screen of a start whose chosen server does not answer: says so and why, in Russian, and offers
// to try again, to open the database settings (the same panel as in the settings, since no one can
// sign in without the data), or to leave. Nothing of the shop is touched on this computer.
class ServerStart : public QWidget {
    Q_OBJECT
public:
    explicit ServerStart(const QString &failure, QWidget *parent = nullptr);

    Button *retryButton() const { return m_retry; }
    Button *settingsButton() const { return m_settings; }
    Button *quitButton() const { return m_quit; }
    QLabel *errorLabel() const { return m_error; }
    DatabasePanel *panel() const { return m_panel; }

    // The database opened by a retry that got through; empty for the file engine.
    std::unique_ptr<Database> takeDatabase() { return std::move(m_database); }

Q_SIGNALS:
    // A retry is over and its outcome shown.
    void attempted();
    // True once the chosen engine can be opened; false when the user leaves.
    void finished(bool goOn);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildFailureView(const QString &failure);
    QWidget *buildSettingsView();
    void showFailure(const QString &failure);
    void fitLabels();
    void showSettings(bool shown);
    void retry();
    void done(bool goOn);

    QWidget *m_failureView = nullptr;
    QWidget *m_settingsView = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_detail = nullptr;
    Button *m_retry = nullptr;
    Button *m_settings = nullptr;
    Button *m_quit = nullptr;
    DatabasePanel *m_panel = nullptr;
    std::unique_ptr<Database> m_database;
    bool m_trying = false;
    bool m_done = false;
};

// The start-up step that opens the engine the settings chose, before the file's own checks. The file
// engine gives an empty factory (the storage opens the application's file). The server is connected to
// off the window's thread; when it does not answer, the screen above waits for the user's choice. No
// value when the user chose to leave.
// A termination signal (interrupt) ends the wait as leaving does.
std::optional<Storage::Factory> settleEngineAtStart(StartInterrupt *interrupt = nullptr);

// Where the chosen server is, as the screen names it: host and port, the database after a slash.
QString serverPlace(const ServerAddress &address);
