/*
 * Works out the rectangles of a cart line's parts from the line's rectangle and its discount text.
 * The constructor adds up the room the controls need, picks one row or the stacked form from the
 * width left over, then places the controls from the right edge leftwards, each one measured from
 * its neighbour. heightFor() reads the stacked flag set there, so the parts must be built for the
 * real width before a height is asked for.
 */
#include "gui/pos/cart_line_parts.h"

#include "gui/kit/inputs/stepper.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/line_discount_button.h"

#include <algorithm>

namespace {

QSize stepperSize()
{
    // The + 2 is the one-pixel frame at the left and right, which the constructor takes off again.
    return { Stepper::buttonWidth * 2 + Stepper::boxWidth + 2, Theme::hMd };
}

QSize removeSize()
{
    const int side = Theme::controlHeight(ControlSize::Md);
    return { side, side };
}

// A control of the given size at x, centred in the content's height as a layout centres it.
QRect centred(const QRect &content, int x, QSize size)
{
    return { x, content.top() + (content.height() - size.height()) / 2, size.width(), size.height() };
}

} // namespace

CartLineParts::CartLineParts(const QRect &row, const QString &discountText)
{
    const QSize discountSize = LineDiscountButton::triggerSize(discountText);
    const QRect content = row.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    // The four gaps lie between text, discount, stepper, sum and remove button.
    const int controls
        = discountSize.width() + stepperSize().width() + sumWidth + removeSize().width() + 4 * spacing;
    stacked = content.width() - controls < minTextWidth;
    QRect band = content;
    if (stacked) {
        const int bandHeight = controlsHeight() - 2 * paddingY;
        // QRect::bottom() is the last row inside, hence the + 1: content from 0 to 99 with a band
        // of 30 starts the band at 70.
        band = QRect(content.left(), content.bottom() + 1 - bandHeight, content.width(), bandHeight);
        text = QRect(content.left(), content.top(), content.width(),
            std::max(0, band.top() - stackGap - content.top()));
    } else {
        text
            = QRect(content.left(), content.top(), std::max(0, content.width() - controls), content.height());
    }

    remove = centred(band, band.right() + 1 - removeSize().width(), removeSize());
    sum = QRect(remove.left() - spacing - sumWidth, band.top(), sumWidth, band.height());
    stepper = centred(band, sum.left() - spacing - stepperSize().width(), stepperSize());
    discount = centred(band, stepper.left() - spacing - discountSize.width(), discountSize);

    // The stepper's buttons and box sit in a one-pixel margin inside its frame.
    const QRect inner = stepper.adjusted(1, 1, -1, -1);
    minus = QRect(inner.left(), inner.top(), Stepper::buttonWidth, inner.height());
    box = QRect(minus.right() + 1, inner.top(), Stepper::boxWidth, inner.height());
    plus = QRect(box.right() + 1, inner.top(), Stepper::buttonWidth, inner.height());
}

int CartLineParts::controlsHeight()
{
    return std::max({ Theme::hSm, stepperSize().height(), removeSize().height() }) + 2 * paddingY;
}

int CartLineParts::heightFor(int textHeight) const
{
    // controlsHeight() already holds both vertical paddings, so they are not added again here.
    if (stacked)
        return textHeight + stackGap + controlsHeight();
    return std::max(controlsHeight(), textHeight + 2 * paddingY);
}
