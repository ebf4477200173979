#include "core/scanning/decode_image_file.h"

#include "core/base/texts.h"
#include "core/scanning/decode_barcode.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent>

namespace {

[[noreturn]] void fail(ImageDecodeError::Reason reason)
{
    throw ImageDecodeError(reason, texts::scanner::failed());
}

QImage loadPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(ImageDecodeError::Reason::Unreadable);
    // The content decides, not the name: a photo saved as ".png" that is really a JPEG still reads,
    // and a text file named ".png" is refused without waiting for anything.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // Phone photos carry their orientation separately; read them the way they are seen.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        fail(ImageDecodeError::Reason::NotAnImage);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        fail(ImageDecodeError::Reason::Unreadable);
    return image;
}

} // namespace

QString decodeImageFileNow(const QString &path)
{
    QString text = decodeBarcode(loadPicture(path));
    if (text.isEmpty())
        fail(ImageDecodeError::Reason::NoCode);
    return text;
}

QFuture<QString> decodeImageFile(const QString &path)
{
    return QtConcurrent::run([path](QPromise<QString> &promise) {
        try {
            promise.addResult(decodeImageFileNow(path));
        } catch (const ImageDecodeError &) {
            promise.setException(std::current_exception());
        } catch (...) {
            // Anything else (out of memory in the decoder) still ends as the same user-facing failure.
            promise.setException(std::make_exception_ptr(
                ImageDecodeError(ImageDecodeError::Reason::Unreadable, texts::scanner::failed())));
        }
    });
}
