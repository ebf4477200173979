// The camera path without a camera: a frame source fed with generated pictures drives the decode loop
// and the dialog. Delivery happens once, the camera is released however the dialog ends, and failures
// read as the user sees them.

#include "core/base/texts.h"
#include "core/scanning/camera_decode_loop.h"
#include "core/scanning/frame_source.h"
#include "gui/scanning/camera_frame_source.h"
#include "gui/scanning/camera_scanner.h"

#include <QCameraDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

QImage picture(const char *name)
{
    QImage image(QStringLiteral(QELBO_SCAN_DATA "/") + QLatin1String(name));
    Q_ASSERT(!image.isNull());
    return image;
}

// What happened to one camera; it outlives the source, which goes with its dialog.
struct CameraLog {
    int starts = 0;
    int stops = 0;
    bool on = false;
};

// A camera that opens when told and shows what the test holds up to it.
class FakeCamera : public FrameSource {
public:
    explicit FakeCamera(std::shared_ptr<CameraLog> shared = std::make_shared<CameraLog>())
        : log(std::move(shared))
    { }
    void start() override
    {
        ++log->starts;
        log->on = true;
    }
    void stop() override
    {
        ++log->stops;
        log->on = false;
    }
    // What a real camera does once it runs: frames, whether or not anyone still wants them.
    void show(const QImage &image) { Q_EMIT frameReady(image); }
    void refuse(const QString &name, const QString &message) { Q_EMIT failed(name, message); }
    bool on() const { return log->on; }

    std::shared_ptr<CameraLog> log;
};

// Lets the loop look at the frame it holds for a few rounds.
void settle()
{
    QTest::qWait(60);
}

} // namespace

class TestScanCamera : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversTheFirstCodeOnce();
    void closingWhileStartingReleasesTheCamera();
    void lateDecodeAfterClosingIsDropped();
    void pictureThatNeverStartsFails();
    void dialogShowsTheRefusal();
    void dialogDeliversAndReleases();
    void eachDialogOpensTheCameraAfresh();
    void closingWhileDecodingDeliversNothing_data();
    void closingWhileDecodingDeliversNothing();
    void realCameraWithoutDevice();
};

void TestScanCamera::deliversTheFirstCodeOnce()
{
    auto *camera = new FakeCamera;
    CameraDecodeLoop loop(camera);
    loop.setIntervalsForTesting(5, 10000);
    QSignalSpy decoded(&loop, &CameraDecodeLoop::decoded);
    QSignalSpy playing(&loop, &CameraDecodeLoop::playing);
    loop.start();
    QCOMPARE(camera->log->starts, 1);

    camera->show(picture("no-code.jpg"));
    QCOMPARE(playing.size(), 1);
    settle();
    camera->show(picture("no-code.jpg").mirrored());
    settle();
    QCOMPARE(decoded.size(), 0);
    QVERIFY(camera->on());

    camera->show(picture("code128.png"));
    QTRY_COMPARE(decoded.size(), 1);
    QCOMPARE(decoded.at(0).at(0).toString(), QStringLiteral("AB-12345"));
    QVERIFY(!camera->on());

    // Held in front of the camera longer, or another code after it: nothing more.
    camera->show(picture("code128.png"));
    camera->show(picture("qr.png"));
    settle();
    camera->show(picture("ean13.png"));
    settle();
    QCOMPARE(decoded.size(), 1);
    QVERIFY(!camera->on());
}

// Closed before the picture started: the camera that comes up afterwards is switched off at once.
void TestScanCamera::closingWhileStartingReleasesTheCamera()
{
    auto *camera = new FakeCamera;
    CameraDecodeLoop loop(camera);
    QSignalSpy decoded(&loop, &CameraDecodeLoop::decoded);
    QSignalSpy failed(&loop, &CameraDecodeLoop::failed);
    QSignalSpy frames(&loop, &CameraDecodeLoop::frame);
    loop.start();
    loop.finish();
    QVERIFY(!camera->on());

    camera->start(); // the device finished opening after all
    camera->show(picture("ean13.png"));
    QVERIFY(!camera->on());
    camera->refuse(QStringLiteral("CameraError"), QStringLiteral("late"));
    settle();
    QCOMPARE(decoded.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(frames.size(), 0);
}

void TestScanCamera::lateDecodeAfterClosingIsDropped()
{
    auto *camera = new FakeCamera;
    CameraDecodeLoop loop(camera);
    QSignalSpy decoded(&loop, &CameraDecodeLoop::decoded);
    loop.start();
    camera->show(picture("photo-ean13-large.jpg")); // decoding starts on a worker
    loop.finish();
    settle();
    QTest::qWait(200);
    QCOMPARE(decoded.size(), 0);
}

void TestScanCamera::pictureThatNeverStartsFails()
{
    auto *camera = new FakeCamera;
    CameraDecodeLoop loop(camera);
    loop.setIntervalsForTesting(5, 20);
    QSignalSpy failed(&loop, &CameraDecodeLoop::failed);
    loop.start();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().startsWith(QStringLiteral("TimeoutError: ")));
    QVERIFY(!camera->on());
    QVERIFY(loop.isFinished());
}

void TestScanCamera::dialogShowsTheRefusal()
{
    FakeCamera *camera = nullptr;
    CameraScanner::setSourceFactoryForTesting([&] { return camera = new FakeCamera; });
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *dialog = new CameraScanner(&window);
    dialog->open();
    QVERIFY(camera && camera->on());
    auto *note = dialog->findChild<QLabel *>(QStringLiteral("cameraNote"));
    auto *view = dialog->findChild<QWidget *>(QStringLiteral("cameraView"));
    QCOMPARE(note->text(), texts::scanner::cameraHint());
    QVERIFY(view->isVisible());

    camera->refuse(QStringLiteral("NotAllowedError"), QStringLiteral("Permission denied"));
    const QString expected = QStringLiteral(
        "Нет доступа к камере. Разрешите доступ в настройках системы. (NotAllowedError: Permission denied)");
    QCOMPARE(dialog->errorText(), expected);
    QCOMPARE(note->text(), expected);
    QCOMPARE(note->property("tone").toString(), QStringLiteral("danger"));
    QVERIFY(!view->isVisible());
    QVERIFY(dialog->isVisible()); // stays until the user closes it
    QVERIFY(!camera->on());
    delete dialog;
    CameraScanner::setSourceFactoryForTesting({});
}

void TestScanCamera::dialogDeliversAndReleases()
{
    QPointer<FakeCamera> camera;
    CameraScanner::setSourceFactoryForTesting([&] { return camera = new FakeCamera; });
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<CameraScanner> dialog = new CameraScanner(&window);
    QStringList codes;
    connect(dialog, &CameraScanner::scanned, &window, [&](const QString &code) {
        codes << code;
        dialog->deleteLater(); // what an owner does: close first, then use the code
    });
    dialog->open();
    QVERIFY(dialog->property("dialog").toBool()); // the scan listener stays out of it
    const std::shared_ptr<CameraLog> log = camera->log;
    camera->show(picture("datamatrix.png"));
    QTRY_COMPARE(codes, QStringList { QStringLiteral("QLB-000123") });
    QVERIFY(!log->on);
    QTRY_VERIFY(!dialog);
    QVERIFY(!camera);
    QCOMPARE(codes.size(), 1);
    CameraScanner::setSourceFactoryForTesting({});
}

// Closed by its button before any code: the owner drops it and the camera goes off; the next dialog
// opens a camera of its own.
void TestScanCamera::eachDialogOpensTheCameraAfresh()
{
    QList<std::shared_ptr<CameraLog>> logs;
    CameraScanner::setSourceFactoryForTesting([&] {
        logs << std::make_shared<CameraLog>();
        return new FakeCamera(logs.last());
    });
    QWidget window;
    window.resize(800, 600);
    window.show();

    auto *first = new CameraScanner(&window);
    connect(first, &Overlay::closeRequested, first, &QObject::deleteLater);
    first->open();
    QCOMPARE(logs.size(), 1);
    QVERIFY(logs.at(0)->on);
    first->findChild<QPushButton *>(QStringLiteral("cameraClose"))->click();
    QTRY_VERIFY(!logs.at(0)->on);

    CameraScanner second(&window);
    second.open();
    QCOMPARE(logs.size(), 2);
    QVERIFY(logs.at(1)->on);
    QCOMPARE(logs.at(1)->starts, 1);
    CameraScanner::setSourceFactoryForTesting({});
}

void TestScanCamera::closingWhileDecodingDeliversNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Закрыть") << false;
    QTest::newRow("Escape") << true;
}

// A code is being decoded when the user closes the dialog. The owner only queues the dialog for
// deletion, as the scan field does; the decode finishes before that happens and must pick nothing.
void TestScanCamera::closingWhileDecodingDeliversNothing()
{
    QFETCH(bool, byEscape);
    QPointer<FakeCamera> camera;
    CameraScanner::setSourceFactoryForTesting([&] { return camera = new FakeCamera; });
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<CameraScanner> dialog = new CameraScanner(&window);
    QStringList codes;
    connect(dialog, &CameraScanner::scanned, &window, [&](const QString &code) { codes << code; });
    connect(dialog, &Overlay::closeRequested, dialog, &QObject::deleteLater);
    dialog->open();
    const std::shared_ptr<CameraLog> log = camera->log;

    camera->show(picture("ean13.png")); // decoding starts on a worker
    // The decode is done; its answer waits in the event queue, ahead of anything the close posts.
    QThreadPool::globalInstance()->waitForDone();
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("cameraClose"));
    if (byEscape)
        QTest::keyClick(close, Qt::Key_Escape);
    else
        close->click();
    const bool releasedAtOnce = !log->on;
    QTRY_VERIFY(!dialog);
    QTest::qWait(100);
    QCOMPARE(codes, QStringList());
    QVERIFY(releasedAtOnce);
    CameraScanner::setSourceFactoryForTesting({});
}

// The real source on a machine without a camera: the dialog's failure, not a hang.
void TestScanCamera::realCameraWithoutDevice()
{
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    CameraFrameSource camera;
    QSignalSpy failed(&camera, &FrameSource::failed);
    camera.start();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("NotFoundError"));
    camera.stop();
    camera.stop();
}

QTEST_MAIN(TestScanCamera)
#include "tst_scan_camera.moc"
