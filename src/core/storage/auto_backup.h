#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

// The copies nobody asks for: one when the application starts and one when it quits, each only when
// the data changed since the last copy.
//
// "Changed" is decided without reading the data. Only this application writes the file, and any
// commit moves its modification time (to the nanosecond) or leaves frames in the WAL beside it. So
// after each copy at quit, with the storage closed and the WAL folded back in, the file's size and
// modification time are recorded; a later start or quit that finds the same size and time and no
// WAL frames knows the data are those of the newest copy, at the cost of one stat(). Anything else
// (a crash left the WAL, a write, a restore, no record yet) makes a copy at start, and a copy found
// equal, page for page, to the newest one is dropped again: so a start after a crash that wrote
// nothing adds no copy.
//
// At quit the storage's own count of written rows decides (followChanges()): none since the data
// were those of the newest copy, and no copy is written (on a large shop a copy takes seconds, and
// the file's clock moves at every close in WAL mode); any, and the copy is written without being
// compared. Without a count to follow, the quit decides as the start does.
class AutoBackup : public QObject {
    Q_OBJECT
public:
    // Reads the state of the file now: construct before the storage opens it.
    AutoBackup(QString source, QString folder, QObject *parent = nullptr);
    // Runs atQuit() if nobody did.
    ~AutoBackup() override;

    // Starts the copy at start on the backup thread when one is due; returns at once.
    void atStart();
    // The count of rows the storage has written since it started (Storage::changes()).
    void followChanges(std::shared_ptr<const std::atomic<qint64>> changes);
    // Waits for the start copy, then makes the copy at quit when one is due. Blocks: call it once
    // the window is gone and the storage has closed the file.
    void atQuit();

    struct FileState {
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds of the file clock
        bool operator==(const FileState &other) const = default;
    };
    // None when the file is missing or WAL frames lie beside it.
    static std::optional<FileState> fileState(const QString &path);
    // Whether the file is, to the nanosecond, as the last copy at quit left it: that copy read and
    // checked every page of it, so the start need not read them again.
    static bool unchangedSinceLastCopy(const QString &source, const QString &folder);

Q_SIGNALS:
    // The copy at start could not be made or failed its check.
    void failed(const QString &message);
    // The start's decision is done: a new copy was kept (made) or not.
    void startFinished(bool made);

private:
    // True when the data at quit are known to be those of the newest copy.
    bool unchangedSinceCopy() const;
    QString markerPath() const;
    std::optional<FileState> readMarker() const;
    void writeMarker(const FileState &state) const;

    QString m_source;
    QString m_folder;
    std::optional<FileState> m_startState;
    std::optional<FileState> m_recorded;
    std::shared_ptr<const std::atomic<qint64>> m_changes;
    // Set on the backup thread once the start found or made a copy equal to the data then.
    std::shared_ptr<std::atomic<bool>> m_copyCurrent = std::make_shared<std::atomic<bool>>(false);
    bool m_started = false;
    bool m_quitDone = false;
};
