#pragma once

#include "core/scanning/frame_source.h"

#include <QPointer>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The computer's camera as a frame source: the camera that faces away from the user where there are
// several (a tablet's back camera), else the default one; picture only, no sound.
class CameraFrameSource : public FrameSource {
    Q_OBJECT
public:
    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    void start() override;
    void stop() override;

private:
    void onFrame(const QVideoFrame &frame);

    // Released with deleteLater: stop() may run inside one of their own signals.
    QPointer<QMediaCaptureSession> m_session;
    QPointer<QVideoSink> m_sink;
    QPointer<QCamera> m_camera;
    bool m_running = false;
};
