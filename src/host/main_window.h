#pragma once

#include <QMainWindow>

class Storage;

// The one window. It owns the storage (and so the database connection) for the life of the
// process; closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Storage *storage, QWidget *parent = nullptr);
    ~MainWindow() override;

    Storage *storage() const { return m_storage; }
    // Replaces what the window shows (the session gate, once it exists).
    void setContent(QWidget *content);

private:
    Storage *m_storage;
};
