#include "core/scanning/camera_decode_loop.h"

#include "core/base/texts.h"

#include "core/scanning/decode_barcode.h"
#include "core/scanning/frame_source.h"

#include <QtConcurrent>

CameraDecodeLoop::CameraDecodeLoop(FrameSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    m_source->setParent(this);
    connect(m_source, &FrameSource::frameReady, this, &CameraDecodeLoop::onFrame);
    connect(m_source, &FrameSource::failed, this, &CameraDecodeLoop::onSourceFailed);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &CameraDecodeLoop::tryLatest);
    m_startLimit.setSingleShot(true);
    m_startLimit.setInterval(startLimitMs);
    connect(&m_startLimit, &QTimer::timeout, this,
        [this] { fail(texts::errors::cameraStartTimeout(m_startLimit.interval() / 1000.0)); });
    // Queued, so that whoever receives the code may drop this loop without pulling the watcher out
    // from under its own signal.
    connect(&m_decode, &QFutureWatcher<QString>::finished, this, &CameraDecodeLoop::onDecoded,
        Qt::QueuedConnection);
}

CameraDecodeLoop::~CameraDecodeLoop()
{
    finish();
}

void CameraDecodeLoop::setIntervalsForTesting(int retry, int startLimit)
{
    m_retry.setInterval(retry);
    m_startLimit.setInterval(startLimit);
}

void CameraDecodeLoop::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    m_startLimit.start();
    m_source->start();
}

void CameraDecodeLoop::finish()
{
    m_finished = true;
    m_retry.stop();
    m_startLimit.stop();
    m_latest = QImage();
    if (m_source)
        m_source->stop();
}

void CameraDecodeLoop::onFrame(const QImage &image)
{
    if (m_finished) {
        // The camera came up after the caller had gone: turn it off again at once.
        m_source->stop();
        return;
    }
    m_latest = image;
    m_fresh = true;
    Q_EMIT frame(image);
    if (!m_playing) {
        m_playing = true;
        m_startLimit.stop();
        Q_EMIT playing();
        tryLatest();
        m_retry.start();
    }
}

void CameraDecodeLoop::tryLatest()
{
    // One decode at a time, and a frame that has been tried already is not tried again.
    if (m_finished || m_decode.isRunning() || !m_fresh || m_latest.isNull())
        return;
    m_fresh = false;
    m_decode.setFuture(QtConcurrent::run(decodeBarcode, m_latest));
}

void CameraDecodeLoop::onDecoded()
{
    if (m_finished)
        return;
    const QString text = m_decode.result();
    if (text.isEmpty())
        return;
    finish();
    Q_EMIT decoded(text);
}

void CameraDecodeLoop::onSourceFailed(const QString &name, const QString &message)
{
    fail(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void CameraDecodeLoop::fail(const QString &description)
{
    if (m_finished)
        return;
    finish();
    Q_EMIT failed(description);
}
