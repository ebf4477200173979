#pragma once

#include "core/scanning/image_decode_error.h"

#include <QFuture>
#include <QString>

// Reads one barcode from an image file (a photo or a screenshot of the code) on a worker thread.
// The future gives the decoded text unchanged (the caller trims it) or fails with ImageDecodeError,
// whose text is the one the user sees. A file that is no picture fails at once, before any decoding.
// Nothing is written anywhere and the file is closed again before the future finishes, either way.
QFuture<QString> decodeImageFile(const QString &path);

// The same work on the calling thread; throws ImageDecodeError.
QString decodeImageFileNow(const QString &path);
