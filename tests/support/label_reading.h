#pragma once

#include "core/scanning/decode_image_file.h"

#include <QImage>
#include <QRectF>
#include <QString>

// The application's decoder reading one label cut out of a printed page pictured at dpi; the cut is
// saved at path on the way (the decoder reads files). Empty when it reads nothing.
inline QString readLabelCut(const QImage &page, const QRectF &mm, qreal dpi, const QString &path)
{
    const qreal px = dpi / 25.4;
    const QRect cut = QRectF(mm.x() * px, mm.y() * px, mm.width() * px, mm.height() * px).toRect();
    if (page.isNull() || !page.copy(cut).save(path))
        return QString();
    try {
        return decodeImageFileNow(path).trimmed();
    } catch (const ImageDecodeError &) {
        return QString();
    }
}
