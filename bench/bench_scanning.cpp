// Decoding time per picture of the test set: the application's path (decodeImageFile: worker thread,
// file read by content, conversion to what the decoder reads, result through a future) against a direct
// call of the decoder on the same file loaded as grey, in the same run. The ratio shows what our
// wrapper and image handling add; it should stay at or below 1.2.

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "bench_timing.h"
#include "core/scanning/decode_image_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {

QString direct(const QString &path)
{
    QImage image(path);
    image = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(
        image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

QString ours(const QString &path)
{
    try {
        return decodeImageFile(path).result();
    } catch (const ImageDecodeError &) {
        return {};
    }
}

// The same work without the hop to a worker thread: what is left of the difference is our code.
QString oursHere(const QString &path)
{
    try {
        return decodeImageFileNow(path);
    } catch (const ImageDecodeError &) {
        return {};
    }
}

double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns.at(ns.size() / 2) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QDir data(QStringLiteral(QELBO_SCAN_DATA));
    const int rounds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 21;
    std::printf(
        "%-26s %-18s %9s %9s %9s %7s\n", "picture", "text", "ours ms", "in place", "direct ms", "ratio");
    double sumOurs = 0;
    double sumDirect = 0;
    const QStringList files
        = data.entryList({ QStringLiteral("*.png"), QStringLiteral("*.jpg") }, QDir::Files);
    for (const QString &name : files) {
        const QString path = data.filePath(name);
        const QString text = ours(path);
        // Only the transparent picture differs: read naively it is all black, which is why ours
        // flattens it on white first.
        const bool same = text == direct(path);
        QList<qint64> a, b, c;
        QElapsedTimer timer;
        // Interleaved, so that both see the same machine load.
        for (int i = 0; i < rounds; ++i) {
            timer.start();
            ours(path);
            a << timer.nsecsElapsed();
            timer.start();
            direct(path);
            b << timer.nsecsElapsed();
            timer.start();
            oursHere(path);
            c << timer.nsecsElapsed();
        }
        const double ma = medianMs(a);
        const double mb = medianMs(b);
        if (same) {
            sumOurs += ma;
            sumDirect += mb;
        }
        const double mc = medianMs(c);
        const QByteArray shown = text.isEmpty() ? QByteArray("(no code)") : text.left(16).toUtf8();
        std::printf("%-26s %-18s %9.2f %9.2f %9.2f %7.2f%s\n", qPrintable(name), shown.constData(), ma, mc,
            mb, ma / mb, same ? "" : "  (direct read finds no code)");
    }
    std::printf("%-26s %-18s %9.2f %9s %9.2f %7.2f\n", "all read alike", "", sumOurs, "", sumDirect,
        sumOurs / sumDirect);
    // Decoding is the library's work; what this codebase adds around it should not show.
    benchTiming::target("decoding against the library alone", sumOurs / sumDirect, 1.1, "x");
    return 0;
}
