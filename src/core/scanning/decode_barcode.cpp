#include "core/scanning/decode_barcode.h"

// text() as UTF-8; without it the packaged decoder hands back wide strings.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>

namespace {

// A picture that shows dark bars on a transparent background often has black under every pixel;
// read as grey it would be one black rectangle. On screen it sits on white, so read it that way.
QImage flattenedOnWhite(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_Grayscale8);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// The decoder works on luminance; these layouts it reads in place, so the common cases (grey scans,
// 32-bit screenshots, camera frames) cost no copy.
bool viewFormat(QImage::Format format, ZXing::ImageFormat *out)
{
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_Grayscale8:
        *out = ZXing::ImageFormat::Lum;
        return true;
    case QImage::Format_RGB888:
        *out = ZXing::ImageFormat::RGB;
        return true;
    case QImage::Format_BGR888:
        *out = ZXing::ImageFormat::BGR;
        return true;
    case QImage::Format_RGB32:
        *out = little ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
        return true;
    case QImage::Format_RGBX8888:
        *out = ZXing::ImageFormat::RGBX;
        return true;
    default:
        return false;
    }
}

} // namespace

QString decodeBarcode(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage readable = image;
    ZXing::ImageFormat format;
    if (image.hasAlphaChannel())
        readable = flattenedOnWhite(image);
    else if (!viewFormat(image.format(), &format))
        readable = image.convertToFormat(QImage::Format_Grayscale8);
    if (!viewFormat(readable.format(), &format))
        return {};

    const ZXing::ImageView view(
        readable.constBits(), readable.width(), readable.height(), format, int(readable.bytesPerLine()));
    // One symbol only: the packaged decoder's search for several symbols can abort the whole process
    // on an internal consistency check when it meets two partial reads of one linear code (seen on
    // ordinary photos of EAN labels). We want the first code anyway.
    // Every format, but no extra-effort search: this library's defaults switch it on, while our
    // readers are meant to behave like the plain multi-format reader on camera frames and files.
    ZXing::DecodeHints hints;
    hints.setTryHarder(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    return QString::fromStdString(result.text());
}
