#pragma once

#include <QMainWindow>

class Router;
class SessionGate;
class Storage;

// The one window. It owns the storage (and so the database connection) for the life of the
// process; closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Storage *storage, QWidget *parent = nullptr);
    ~MainWindow() override;

    Storage *storage() const { return m_storage; }
    // Where the window is; it outlives every sign-in, so the next user lands where the last one left.
    Router *router() const { return m_router; }
    // Replaces what the window shows.
    void setContent(QWidget *content);
    // Shows the session gate, which restores the saved session (the first storage call, and so the
    // moment the database file is opened) and then the main layout or the sign-in screen.
    SessionGate *openSessionGate();
    SessionGate *sessionGate() const;
    // Shows the window in front of the others, out of the dock or task bar if need be: a second start
    // on the same profile asks for it. Where the window system refuses focus to a program that was not
    // clicked, it at least marks the window as wanting attention.
    void bringToFront();

private:
    Storage *m_storage;
    Router *m_router;
};
