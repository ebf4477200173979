#include "core/printing/barcode_symbol.h"

#include "core/scanning/barcode_forms.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <exception>

// The bars come from ZXing's writer, which the application already links for reading codes: it gives
// the module pattern alone, and the label paints it as vector rectangles at a module width chosen for
// the paper and the printer. A second library would only add what is not needed here (its own
// raster or vector output, dozens of symbologies) and one more package to install.

namespace {

constexpr int eanQuietLeft = 11;
constexpr int eanQuietRight = 7;
constexpr int code128Quiet = 10;

bool printableAscii(const QString &code)
{
    for (QChar c : code) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return !code.isEmpty();
}

std::optional<QList<bool>> encode(ZXing::BarcodeFormat format, const QString &text)
{
    try {
        ZXing::MultiFormatWriter writer(format);
        writer.setMargin(0);
        const ZXing::BitMatrix matrix = writer.encode(text.toStdString(), 1, 1);
        QList<bool> modules;
        modules.reserve(matrix.width());
        for (int x = 0; x < matrix.width(); ++x)
            modules.append(matrix.get(x, 0));
        if (modules.isEmpty())
            return std::nullopt;
        return modules;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

bool BarcodeSymbol::isGuardModule(int index) const
{
    if (kind != Kind::Ean13)
        return false;
    return index < 3 || (index >= 45 && index < 50) || index >= 92;
}

std::optional<BarcodeSymbol> barcodeSymbol(const QString &code)
{
    const QString text = code.trimmed();
    if (!printableAscii(text))
        return std::nullopt;
    BarcodeSymbol symbol;
    symbol.text = text;
    if (isValidEan13(text)) {
        symbol.kind = BarcodeSymbol::Kind::Ean13;
        symbol.quietLeft = eanQuietLeft;
        symbol.quietRight = eanQuietRight;
        std::optional<QList<bool>> modules = encode(ZXing::BarcodeFormat::EAN13, text);
        if (!modules || modules->size() != 95)
            return std::nullopt;
        symbol.modules = std::move(*modules);
        return symbol;
    }
    symbol.kind = BarcodeSymbol::Kind::Code128;
    symbol.quietLeft = code128Quiet;
    symbol.quietRight = code128Quiet;
    std::optional<QList<bool>> modules = encode(ZXing::BarcodeFormat::Code128, text);
    if (!modules)
        return std::nullopt;
    symbol.modules = std::move(*modules);
    return symbol;
}
