#pragma once

#include <QList>
#include <QString>

#include <optional>

// The bars of one code, as the label paints them: one entry per module, dark or light, without quiet
// zones (the layout adds them, since their width depends on the module width chosen for the paper).
struct BarcodeSymbol {
    enum class Kind { Ean13, Code128 };
    Kind kind = Kind::Code128;
    QString text; // what the symbol holds, and what is printed under it
    QList<bool> modules;
    int quietLeft = 0; // quiet zones in modules
    int quietRight = 0;

    int totalModules() const { return quietLeft + int(modules.size()) + quietRight; }
    // EAN-13's guard bars reach down into the digits: the start, centre and end guards.
    bool isGuardModule(int index) const;
};

// A valid EAN-13 (an ISBN-13 among them) as EAN-13; anything else as Code 128. Nothing for a code no
// symbol can hold (empty, or characters outside printable ASCII).
std::optional<BarcodeSymbol> barcodeSymbol(const QString &code);
