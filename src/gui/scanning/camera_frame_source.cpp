/*
 * Runs one camera session at a time and turns its video frames into images for frameReady. start()
 * picks a device and wires camera, session and sink together; the sink then drives onFrame(). Both
 * failure paths call stop() before emitting failed, and m_running keeps late callbacks from
 * reporting after a stop.
 */
#include "gui/scanning/camera_frame_source.h"

#include "core/base/texts.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Without a back-facing camera this takes the system default, then the first one listed; a null
// device means there is none.
QCameraDevice preferredCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    }
    const QCameraDevice fallback = QMediaDevices::defaultVideoInput();
    if (!fallback.isNull())
        return fallback;
    return cameras.isEmpty() ? QCameraDevice() : cameras.first();
}

} // namespace

CameraFrameSource::CameraFrameSource(QObject *parent)
    : FrameSource(parent)
{ }

CameraFrameSource::~CameraFrameSource()
{
    stop();
}

void CameraFrameSource::start()
{
    if (m_running)
        return;
    // Set before the device check, so a stop() made before the queued report runs cancels that
    // report.
    m_running = true;
    const QCameraDevice device = preferredCamera();
    if (device.isNull()) {
        // Reported from the event loop, as a real failure would be, so callers see one order of events.
        QTimer::singleShot(0, this, [this] {
            if (m_running) {
                stop();
                Q_EMIT failed(QStringLiteral("NotFoundError"), texts::errors::cameraNotFound());
            }
        });
        return;
    }
    m_session = new QMediaCaptureSession;
    m_sink = new QVideoSink;
    m_camera = new QCamera(device);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &message) {
        if (!m_running)
            return;
        // Stopping first leaves the source idle when failed is emitted, so a handler may call
        // start() again.
        stop();
        Q_EMIT failed(QStringLiteral("CameraError"), message);
    });
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraFrameSource::onFrame);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    m_camera->start();
}

void CameraFrameSource::stop()
{
    m_running = false;
    if (m_camera) {
        // Disconnected before stopping, so that closing the device cannot call back into this
        // object.
        m_camera->disconnect(this);
        m_camera->stop(); // the device is closed here, not when the object goes
    }
    if (m_sink)
        m_sink->disconnect(this);
    if (m_session) {
        m_session->setCamera(nullptr);
        m_session->setVideoSink(nullptr);
        m_session->deleteLater();
    }
    if (m_camera)
        m_camera->deleteLater();
    if (m_sink)
        m_sink->deleteLater();
    // deleteLater leaves the objects alive for now, so the pointers are cleared by hand: a second
    // stop() finds nothing, and a start() right away builds a new set.
    m_session = nullptr;
    m_camera = nullptr;
    m_sink = nullptr;
}

void CameraFrameSource::onFrame(const QVideoFrame &frame)
{
    if (!m_running || !frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (!image.isNull())
        Q_EMIT frameReady(image);
}
