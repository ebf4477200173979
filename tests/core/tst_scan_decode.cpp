// Reading barcodes from image files: pictures made by an independent generator come back as the exact
// text they encode; pictures without a code and files that are no pictures fail with the user's text.

#include "core/base/texts.h"
#include "core/scanning/decode_barcode.h"
#include "core/scanning/decode_image_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QELBO_SCAN_DATA must be a quoted string literal supplied by the build, because the compiler
// joins it to the "/" beside it; a bare path would not compile.
QString dataFile(const QString &name)
{
    return QStringLiteral(QELBO_SCAN_DATA "/") + name;
}

// Paths of the descriptors this process holds open on the given file (Linux: /proc/self/fd).
int openHandlesTo(const QString &path)
{
    // Links in /proc/self/fd point at resolved absolute paths, so a path leading through a
    // symbolic link would match none of them unless it were resolved first.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System also lists links whose target is no ordinary path, such as pipes and sockets;
    // they are compared like the rest and do not match.
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            ++count;
    }
    return count;
}

// Waits for the future and returns the text, or the failure it carries.
struct Outcome {
    // Stays empty when failed is set. Reason and message mean something only in that case, and
    // NoCode is merely the starting value.
    QString text;
    bool failed = false;
    ImageDecodeError::Reason reason = ImageDecodeError::Reason::NoCode;
    QString message;
};

// result() blocks until the work is done and rethrows the exception stored in the future. Only
// ImageDecodeError is turned into an Outcome; another exception leaves this function and fails the
// calling test.
Outcome await(const QFuture<QString> &future)
{
    Outcome outcome;
    try {
        outcome.text = future.result();
    } catch (const ImageDecodeError &e) {
        outcome.failed = true;
        outcome.reason = e.reason();
        outcome.message = e.message();
    }
    return outcome;
}

} // namespace

class TestScanDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEveryFormat_data();
    void readsEveryFormat();
    void failsWithTheUsersText_data();
    void failsWithTheUsersText();
    void leavesNothingBehind();
    void readsEveryPixelLayout_data();
    void readsEveryPixelLayout();
};

void TestScanDecode::readsEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("EAN-13") << "ean13.png"
                            << "4006381333931";
    // UPC-A keeps its own 12 digits here; the same code reported as EAN-13 would have one more
    // leading zero, 0036000291452.
    QTest::newRow("UPC-A") << "upca.png"
                           << "036000291452";
    QTest::newRow("Code 128 with letters") << "code128.png"
                                           << "AB-12345";
    QTest::newRow("Code 39") << "code39.png"
                             << "QELBO-39";
    QTest::newRow("ITF") << "itf.png"
                         << "12345678901231";
    // These letters and signs come back right only if the bytes in the code are read in the
    // character set they were written in.
    QTest::newRow("QR Code, Cyrillic in a code page") << "qr.png" << QStringLiteral("Книга №42 — Qelbo");
    QTest::newRow("Data Matrix") << "datamatrix.png"
                                 << "QLB-000123";
    QTest::newRow("PDF417") << "pdf417.png"
                            << "PDF417 Qelbo 2024";
    QTest::newRow("Aztec") << "aztec.png"
                           << "AZTEC-98765";
    QTest::newRow("photo: rotated, blurred, noisy") << "photo-ean13.jpg"
                                                    << "4601234567893";
    // Read with the decoder's multi-symbol search this one aborts the process.
    QTest::newRow("large photo") << "photo-ean13-large.jpg"
                                 << "4601234567893";
    // A transparent pixel may still carry a dark colour underneath, so the bars stand out only if
    // the background is taken as lighter than they are.
    QTest::newRow("dark bars on transparency") << "transparent-code128.png"
                                               << "QELBO-CLEAR-BG";
}

void TestScanDecode::readsEveryFormat()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const Outcome outcome = await(decodeImageFile(dataFile(file)));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    QCOMPARE(outcome.text, expected);
}

void TestScanDecode::failsWithTheUsersText_data()
{
    QTest::addColumn<QByteArray>("content"); // written to a temporary file; empty name = no file
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("reason");

    // The sample's bytes are read here and written again under another name, so the file name
    // gives no hint of the expected result.
    QFile noCode(dataFile(QStringLiteral("no-code.jpg")));
    QVERIFY(noCode.open(QIODevice::ReadOnly));
    QFile png(dataFile(QStringLiteral("ean13.png")));
    QVERIFY(png.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png.readAll();

    QTest::newRow("photo without a code")
        << noCode.readAll() << "photo.jpg" << int(ImageDecodeError::Reason::NoCode);
    QTest::newRow("text named like a picture")
        << QByteArray("4006381333931\n") << "code.png" << int(ImageDecodeError::Reason::NotAnImage);
    QTest::newRow("empty file") << QByteArray() << "empty.png" << int(ImageDecodeError::Reason::NotAnImage);
    // The length is explicit because the data starts with a zero byte, where a QByteArray made
    // without a length would end. Three escaped bytes and eight characters make 11.
    QTest::newRow("hostile bytes") << QByteArray("\x00\xff\xfe<script>", 11) << "x.jpg"
                                   << int(ImageDecodeError::Reason::NotAnImage);
    // A PNG signature takes 8 bytes and the header chunk 25, so 60 bytes keep both and break off
    // after them: the format is recognised, but the pixels cannot be loaded. That is why the
    // reason differs from the rows above.
    QTest::newRow("truncated PNG") << pngBytes.left(60) << "cut.png"
                                   << int(ImageDecodeError::Reason::Unreadable);
    QTest::newRow("missing file") << QByteArray() << QString() << int(ImageDecodeError::Reason::Unreadable);
}

void TestScanDecode::failsWithTheUsersText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(int, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Nothing creates this file, so the path stands for a missing one unless the row gives a name.
    QString path = dir.filePath(QStringLiteral("absent.png"));
    if (!name.isEmpty()) {
        path = dir.filePath(name);
        // The QFile is closed at the end of this block, which flushes the content before the
        // decoder opens the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Outcome outcome = await(decodeImageFile(path));
    QVERIFY(outcome.failed);
    QCOMPARE(int(outcome.reason), reason);
    // The message is the same for each reason; only the reason tells the cases apart.
    QCOMPARE(outcome.message, texts::scanner::failed());
}

// Whatever the outcome, the folder holds what it held and the file is not kept open.
void TestScanDecode::leavesNothingBehind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One picture that decodes and one without a code; notes.png below adds a file that is no
    // picture, so the loop goes through three different outcomes.
    const QStringList names { QStringLiteral("ean13.png"), QStringLiteral("no-code.jpg") };
    for (const QString &name : names)
        QVERIFY(QFile::copy(dataFile(name), dir.filePath(name)));
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    // Taken after the test's own temporary folder exists, so that folder is in both lists and does
    // not count as a leftover.
    const QString tmpBefore = QDir::temp().entryList(QDir::AllEntries | QDir::Hidden).join(u'\n');
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
        const QString path = dir.filePath(name);
        await(decodeImageFile(path));
        QCOMPARE(openHandlesTo(path), 0);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    QCOMPARE(QDir::temp().entryList(QDir::AllEntries | QDir::Hidden).join(u'\n'), tmpBefore);
}

// In-memory pictures in every layout a camera or a loader hands over. The colours are chosen so that a
// mixed-up channel order turns the code negative (unreadable), so each mapping is really checked.
void TestScanDecode::readsEveryPixelLayout_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
    QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("RGB888") << int(QImage::Format_RGB888);
    QTest::newRow("BGR888") << int(QImage::Format_BGR888);
    QTest::newRow("RGBX8888") << int(QImage::Format_RGBX8888);
    QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
    QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8);
    QTest::newRow("Indexed8") << int(QImage::Format_Indexed8);
    QTest::newRow("RGB16") << int(QImage::Format_RGB16);
}

void TestScanDecode::readsEveryPixelLayout()
{
    QFETCH(int, format);
    QImage bars(dataFile(QStringLiteral("code128.png")));
    QVERIFY(!bars.isNull());
    // Four bytes per pixel are needed before a scan line may be treated as an array of QRgb.
    bars = bars.convertToFormat(QImage::Format_RGB32);
    // Blue bars (dark) on red (lighter); swapping red and blue would give light bars on dark.
    for (int y = 0; y < bars.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bars.scanLine(y));
        // By qGray's weights of 11, 16 and 5 out of 32, pure blue gives 39 and pure red 87. With
        // the channels swapped the bars would be 87 on a background of 39.
        for (int x = 0; x < bars.width(); ++x)
            line[x] = qGray(line[x]) < 128 ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
    }
    const QImage converted = bars.convertToFormat(QImage::Format(format));
    QCOMPARE(decodeBarcode(converted), QStringLiteral("AB-12345"));
    // A null image gives an empty text and no exception, unlike decodeImageFile(), which reports
    // its failures through the future.
    QCOMPARE(decodeBarcode(QImage()), QString());
}

QTEST_GUILESS_MAIN(TestScanDecode)
#include "tst_scan_decode.moc"
