/*
 * Keeps the latest frame and repaints it scaled and centred inside a rounded black area;
 * showFrame() only stores the image and requests a repaint, and paintEvent() does the drawing.
 */
#include "gui/scanning/camera_view.h"

#include <QPainter>
#include <QPainterPath>

CameraView::CameraView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraView"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CameraView::showFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void CameraView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // The whole frame, as large as fits; a wide camera leaves black bands above and below.
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // Half of the space left over goes on each side: a 1280x720 frame in a 380x285 area scales to
    // 380x213.75 and starts 35.625 from the top.
    const QRectF target(
        (width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter.drawImage(target, m_frame);
}
