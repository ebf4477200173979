#pragma once

#include <QImage>
#include <QWidget>

// The camera picture: the latest frame, whole, in a 4:3 area the full width of its parent with 10 px
// rounded corners on black. The area's size does not depend on the camera, so the dialog does not
// jump when the first frame arrives.
class CameraView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 10;

    explicit CameraView(QWidget *parent = nullptr);

    void showFrame(const QImage &frame);
    const QImage &frame() const { return m_frame; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }
    QSize sizeHint() const override { return { 380, 285 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};
