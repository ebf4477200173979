#pragma once

#include "gui/kit/popups/modal.h"

#include <functional>

class CameraDecodeLoop;
class CameraView;
class FrameSource;
class QLabel;

// The dialog "Скан камерой": the camera picture and a hint under it, or the reason the camera could not
// be used. It starts the camera when it is first shown and delivers the first code it recognises, once
// (scanned); "Закрыть", Escape and a click outside ask to close (closeRequested), which ends scanning at
// once: nothing is delivered after it, even before the dialog is gone. The owner deletes it,
// preferably with deleteLater from those signals; going away releases the camera, also while it is
// still starting. Each dialog opens the camera afresh.
class CameraScanner : public Modal {
    Q_OBJECT
public:
    explicit CameraScanner(QWidget *owner);
    ~CameraScanner() override;

    // The error text shown in place of the picture, empty while there is none.
    QString errorText() const;
    CameraDecodeLoop *loop() const { return m_loop; }

    // Where pictures come from in the dialogs opened from now on; an empty function means the camera.
    using SourceFactory = std::function<FrameSource *()>;
    static void setSourceFactoryForTesting(SourceFactory factory);

Q_SIGNALS:
    void scanned(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFailure(const QString &description);

    CameraDecodeLoop *m_loop;
    CameraView *m_view;
    QLabel *m_note;
    QString m_error;
};
