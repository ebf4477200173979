#pragma once

#include <QRect>
#include <QString>

// Where each part of a cart line lies inside the line's rectangle: the label and detail column takes
// what the controls leave; then the discount trigger, the quantity stepper, the sum and the remove
// button, each at its own size, centred in the line's height. The painted lines and the one line that
// carries real controls are placed by this same arithmetic, so the controls land exactly on what was
// painted and a click hits what the eye sees. Where the controls would leave the label less than
// minTextWidth (a narrow window), the line is stacked: the label takes the whole width on top and the
// controls sit in a band below it, so a name stays readable at the least window width.
struct CartLineParts {
    static constexpr int sumWidth = 104;
    static constexpr int paddingX = 14;
    static constexpr int paddingY = 12;
    static constexpr int spacing = 12;
    static constexpr int minTextWidth = 200;
    // Between the label and the band of controls of a stacked line.
    static constexpr int stackGap = 6;

    // discountText is what the discount trigger reads (empty without a discount): it sets the trigger's
    // width and so the room of the label.
    CartLineParts(const QRect &row, const QString &discountText);

    // The height the controls need, margins included.
    static int controlsHeight();
    // The line's height for a label block of textHeight at this placing.
    int heightFor(int textHeight) const;

    bool stacked = false;

    QRect text;
    QRect discount;
    // The stepper's frame, and its minus button, box and plus button inside it.
    QRect stepper;
    QRect minus;
    QRect box;
    QRect plus;
    QRect sum;
    QRect remove;
};
