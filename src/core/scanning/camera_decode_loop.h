#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class FrameSource;

// Looks for a code in a running camera picture: the latest frame as soon as the picture plays, then
// again every 500 ms while nothing is found, decoding off the interface thread one frame at a time.
// The first code found is delivered once, and the camera is released before it is handed on. A picture
// that has not started after 5 s is a failure. After finish() nothing is delivered any more, and a
// camera that is still opening is released the moment it starts.
class CameraDecodeLoop : public QObject {
    Q_OBJECT
public:
    static constexpr int retryMs = 500;
    static constexpr int startLimitMs = 5000;

    // Takes the source over.
    explicit CameraDecodeLoop(FrameSource *source, QObject *parent = nullptr);
    ~CameraDecodeLoop() override;

    void start();
    // The caller is done (the dialog is closing): no delivery from now on, camera released.
    void finish();
    bool isFinished() const { return m_finished; }
    FrameSource *source() const { return m_source; }

    // Shorter waits for tests; the behaviour is the same.
    void setIntervalsForTesting(int retry, int startLimit);

Q_SIGNALS:
    // The picture is playing (first frame).
    void playing();
    // A frame, for showing; emitted while the loop runs.
    void frame(const QImage &frame);
    // The code, at most once; the camera is released already.
    void decoded(const QString &text);
    // Opening or starting failed; "Name: message" of the failure.
    void failed(const QString &description);

private:
    void onFrame(const QImage &image);
    void onSourceFailed(const QString &name, const QString &message);
    void tryLatest();
    void onDecoded();
    void fail(const QString &description);

    QPointer<FrameSource> m_source;
    QImage m_latest;
    bool m_fresh = false; // m_latest has not been tried yet
    QTimer m_retry;
    QTimer m_startLimit;
    QFutureWatcher<QString> m_decode;
    bool m_started = false;
    bool m_playing = false;
    bool m_finished = false;
};
