#pragma once

#include "core/exchange/catalogue_exchange.h"
#include "gui/kit/popups/modal.h"
#include "gui/kit/popups/toast.h"

#include <QPointer>

#include <memory>
#include <optional>

class Button;
class DataTable;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class Storage;

// One import from a chosen file: reads it and shows what it would do (format, encoding, delimiter,
// how many products come and which rows are skipped and why, the first rows), then imports with a
// progress bar and a cancel button that takes the whole import back after a question (Escape and a
// click beside the dialog do nothing while it runs). It tells the outcome in a toast
// and deletes itself. It hangs off the window so that it outlives the screen that started it.
class ImportDialog : public Modal {
    Q_OBJECT
public:
    enum class Stage { Reading, Preview, Running, Done };
    static constexpr int kPreviewRows = 5;

    ImportDialog(QWidget *owner, Storage *storage, const QString &path, std::optional<qint64> userId);
    ~ImportDialog() override;

    // Opens the dialog and starts reading the file.
    void start();

    Stage stage() const { return m_stage; }
    const ImportPreview &preview() const { return m_preview; }
    Button *importButton() const { return m_import; }
    Button *cancelButton() const { return m_cancel; }
    QProgressBar *progressBar() const { return m_bar; }
    QLabel *progressLabel() const { return m_count; }
    DataTable *previewTable() const { return m_table; }

Q_SIGNALS:
    void previewShown();
    void progressed(qsizetype done, qsizetype total);
    // The import ended: created products, or -1 when it failed or was cancelled.
    void finished(qsizetype created);

protected:
    QRect panelGeometry() const override;

private:
    // The facts of the file and of what the import would do, a warning when no column is a title, and
    // the first rows as read.
    void showPreview(const ImportPreview &preview);
    // One muted label and its value a row.
    void addFacts(QVBoxLayout *layout, const QList<std::pair<QString, QString>> &facts);
    // The first kPreviewRows rows under a line that says how many of all they are.
    void addFirstRows(QVBoxLayout *layout);
    void runImport();
    void cancel();
    void setProgress(qsizetype done, qsizetype total);
    void finish(const QString &toast, NotifyLevel level, qsizetype created);

    QPointer<Storage> m_storage;
    QString m_path;
    std::optional<qint64> m_userId;
    Stage m_stage = Stage::Reading;
    bool m_askingCancel = false;
    std::shared_ptr<const ImportTable> m_file;
    ImportPreview m_preview;
    std::shared_ptr<std::atomic_bool> m_cancelFlag;

    QLabel *m_status;
    QWidget *m_previewBox;
    DataTable *m_table = nullptr;
    QWidget *m_progressBox;
    QProgressBar *m_bar;
    QLabel *m_count;
    Button *m_cancel;
    Button *m_import;
};
