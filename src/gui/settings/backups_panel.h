#pragma once

#include "core/storage/backup_copy.h"
#include "core/storage/backup_store.h"

#include <QWidget>

class Button;
class DataTable;
class EmptyState;
class QLabel;
class QProgressBar;
class QStandardItemModel;
class QVBoxLayout;
class Storage;

// The copies of the database: a button that makes one now, the copies with their date, size and number
// of products, and a restore per copy behind a question. A copy or a restore runs off the window's
// thread with a bar showing how far it is; meanwhile the buttons rest.
class BackupsPanel : public QWidget {
    Q_OBJECT
public:
    BackupsPanel(Storage *storage, const QString &folder, QWidget *parent = nullptr);

    Button *createButton() const { return m_create; }
    DataTable *table() const { return m_table; }
    QProgressBar *progressBar() const { return m_bar; }
    BackupStore *store() const { return m_store; }
    const QList<BackupCopy> &copies() const { return m_copies; }
    // The restore button of the copy in row; null when there is none.
    Button *restoreButton(int row) const;

    // The till works on the database server that `connection` names: the copies are the server's
    // dumps (pg_dump) written into the same folder, or, where the dump tools are missing, the tab
    // says that the server's own backups apply and offers nothing.
    void useServer(const QString &connection);
    bool onServer() const { return !m_serverConnection.isEmpty(); }
    QLabel *serverNote() const { return m_serverNote; }

Q_SIGNALS:
    // After each load of the list.
    void loaded();
    // The data were replaced by a copy. Its session is not the one signed in, so the shell signs out.
    void restored();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The progress of a running copy or restore, then the list of copies or its empty state.
    void buildProgress(QVBoxLayout *layout);
    void buildList(QVBoxLayout *layout);
    void showCopies(const QList<BackupCopy> &copies);
    void askRestore(const BackupCopy &copy);
    void showStage(BackupStore::Stage stage);
    void updateBusy(bool busy);
    void createServerDump();

    BackupStore *m_store;
    Button *m_create;
    QLabel *m_hint;
    QLabel *m_where;
    QWidget *m_progressBox;
    QLabel *m_status;
    QProgressBar *m_bar;
    DataTable *m_table;
    EmptyState *m_empty;
    QStandardItemModel *m_model;
    QList<BackupCopy> m_copies;
    QList<Button *> m_restoreButtons;
    QString m_restoring; // the date of the copy being restored; empty while a copy is made
    QString m_serverConnection;
    QLabel *m_serverNote = nullptr;
    bool m_dumping = false;
};
