#pragma once

#include <QString>

class QImage;

// Reads the first barcode in a picture with the multi-format reader at its default settings: every
// format it knows, no format restriction. Returns the text exactly as decoded, or an empty text when
// the picture holds no readable code. Reentrant: the camera and image paths call it from worker threads.
QString decodeBarcode(const QImage &image);
