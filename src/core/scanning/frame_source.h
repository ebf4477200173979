#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// Where camera pictures come from. The camera dialog and its decode loop only see this, so that they
// can be driven by prepared pictures where there is no camera (tests, machines without one).
class FrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the device and starts the picture; asynchronous. Frames follow, or failed() once.
    virtual void start() = 0;
    // Stops the picture and releases the device. Safe at any time: before start, while the device is
    // still opening, and more than once.
    virtual void stop() = 0;

Q_SIGNALS:
    // One picture of the running stream.
    void frameReady(const QImage &frame);
    // Opening or starting failed: a short name of the failure and the system's message about it.
    void failed(const QString &name, const QString &message);
};
