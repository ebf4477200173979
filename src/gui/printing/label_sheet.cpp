/*
 * Turns a list of price labels into painted pages, with the same drawing code serving a printing
 * device and a preview picture. The constructor plans every label and gives it a slot in
 * millimetres; painting later scales those plans by dots per millimetre. Both paint() and
 * pageImage() go through paintPage(), which picks a page's labels by their slots and hands each to
 * paintLabel(). Labels, plans and slots are parallel lists sharing one index, so they must stay
 * equally long and in the same order.
 */
#include "gui/printing/label_sheet.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

QRectF toDevice(const QRectF &mm, qreal dotsPerMm)
{
    return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

// A font whose line fits height device units.
QFont fontFor(qreal height, bool bold)
{
    QFont font;
    font.setBold(bold);
    font.setPixelSize(std::max(1, int(height)));
    const qreal line = QFontMetricsF(font).height();
    // A font's line is usually taller than its pixel size, so the size shrinks by the same ratio.
    // For a height of 20 and a measured line of 24, 20 * 20 / 24 gives 16. The floor of 1 matters
    // because Qt rejects a pixel size of zero.
    if (line > height)
        font.setPixelSize(std::max(1, int(height * height / line)));
    return font;
}

void drawLine(
    QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, Qt::Alignment align)
{
    painter.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

// The longest run of whole words from the start of text that fits width; at least one word.
qsizetype firstLineEnd(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    // Text without a space comes back whole even when it is too wide; drawLine() then elides it.
    qsizetype end = text.indexOf(QLatin1Char(' '));
    if (end < 0)
        return text.size();
    for (;;) {
        const qsizetype next = text.indexOf(QLatin1Char(' '), end + 1);
        const qsizetype candidate = next < 0 ? text.size() : next;
        // end is the last break known to fit, or the first word's end, which is accepted
        // unmeasured. For "War and Peace" with room for "War and", the candidates are 7, then 13;
        // 13 is too wide, so 7 is returned.
        if (metrics.horizontalAdvance(text.left(candidate)) > width)
            return end;
        if (next < 0)
            return text.size();
        end = next;
    }
}

// The title over its lines: whole words while they fit, the rest elided on the last line.
void drawTitle(QPainter &painter, const QList<QRectF> &lines, const QString &title)
{
    if (lines.isEmpty())
        return;
    const QFont font = fontFor(lines.first().height(), true);
    const QFontMetricsF metrics(font);
    QString rest = title.simplified();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        // The last line takes everything left without measuring, so the ellipsis appears there
        // rather than words being dropped silently.
        const qsizetype end = last ? rest.size() : firstLineEnd(rest, metrics, lines.at(i).width());
        drawLine(painter, lines.at(i), rest.left(end), font, Qt::AlignLeft);
        // The cut falls before a space, so trimming keeps the next line from starting with a
        // blank.
        rest = rest.mid(end).trimmed();
        if (rest.isEmpty())
            return;
    }
}

// The price in the largest digits the box takes.
void drawPrice(QPainter &painter, const QRectF &rect, const QString &price)
{
    QFont font = fontFor(rect.height(), true);
    const qreal width = QFontMetricsF(font).horizontalAdvance(price);
    // The height sets the size first and the width can only reduce it. At 40 px, a price 200 wide
    // in a box of 150 goes to 30 px. Rounding may still leave it slightly wide, in which case
    // drawLine() elides it.
    if (width > rect.width())
        font.setPixelSize(std::max(1, int(font.pixelSize() * rect.width() / width)));
    drawLine(painter, rect, price, font, Qt::AlignRight);
}

// The bars as one rectangle per run of dark modules; EAN-13's guards reach into the digits.
void drawBars(QPainter &painter, const LabelPlan &plan, qreal dotsPerMm)
{
    const BarcodeSymbol &symbol = *plan.symbol;
    const QRectF bars = toDevice(plan.bars, dotsPerMm);
    const qreal module = plan.moduleMm * dotsPerMm;
    const qreal guardDrop
        = symbol.kind == BarcodeSymbol::Kind::Ean13 ? plan.digits.height() * dotsPerMm * 0.5 : 0;
    const int count = int(symbol.modules.size());
    // Neighbouring dark modules are filled as one rectangle, since separate ones at fractional
    // positions could show light seams that a scanner reads as spaces. Modules 1 1 0 1 give two
    // rectangles, two modules and one module wide.
    for (int i = 0; i < count;) {
        if (!symbol.modules.at(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < count && symbol.modules.at(end))
            ++end;
        // Asking about the run's first module is enough: in EAN-13 the guard bars have light
        // modules on both sides, so no run mixes guard and data.
        const qreal height = bars.height() + (symbol.isGuardModule(i) ? guardDrop : 0);
        painter.fillRect(QRectF(bars.left() + i * module, bars.top(), (end - i) * module, height), Qt::black);
        i = end;
    }
}

// EAN-13 digits as the standard prints them: the first one left of the bars, then two groups of six
// between the guards. Any other code centred under its bars.
void drawDigits(QPainter &painter, const LabelPlan &plan, qreal dotsPerMm)
{
    const BarcodeSymbol &symbol = *plan.symbol;
    const QRectF digits = toDevice(plan.digits, dotsPerMm);
    const QFont font = fontFor(digits.height(), false);
    if (symbol.kind != BarcodeSymbol::Kind::Ean13) {
        drawLine(painter, digits, symbol.text, font, Qt::AlignHCenter);
        return;
    }
    const qreal module = plan.moduleMm * dotsPerMm;
    // The box spans the left quiet zone less one module, so the right-aligned digit stops one
    // module short of the bars. With quietLeft at 11 it is 10 modules wide.
    const QRectF first(digits.left() - symbol.quietLeft * module, digits.top(),
        (symbol.quietLeft - 1) * module, digits.height());
    drawLine(painter, first, symbol.text.left(1), font, Qt::AlignRight);
    // Offsets count modules from the symbol's left edge: 3 for the start guard, then 6 digits of 7
    // modules, 42 in all. The second group starts at 3 + 42 + 5 = 50, past the centre guard.
    drawLine(painter, QRectF(digits.left() + 3 * module, digits.top(), 42 * module, digits.height()),
        symbol.text.mid(1, 6), font, Qt::AlignHCenter);
    drawLine(painter, QRectF(digits.left() + 50 * module, digits.top(), 42 * module, digits.height()),
        symbol.text.mid(7, 6), font, Qt::AlignHCenter);
}

} // namespace

LabelSheet::LabelSheet(const LabelTemplate &tmpl, const QList<LabelItem> &labels, int start, int dpi)
    : m_template(tmpl)
    , m_labels(labels)
    , m_slots(labelSlots(tmpl, int(labels.size()), start))
{
    // Planned once for all labels, so a refusal comes before the first page goes to the printer.
    m_plans.reserve(labels.size());
    for (const LabelItem &item : labels)
        m_plans.append(planLabel(tmpl, item, dpi));
}

int LabelSheet::pageCount() const
{
    // Pages count from 0 and the last slot's page is taken as the highest, so slots must be in
    // page order. An empty sheet still has one blank page.
    return m_slots.isEmpty() ? 1 : m_slots.last().page + 1;
}

void LabelSheet::paintLabel(QPainter &painter, int index, qreal dotsPerMm) const
{
    const LabelItem &item = m_labels.at(index);
    const LabelPlan &plan = m_plans.at(index);
    painter.save();
    // Plan coordinates are relative to the label's own corner, so the origin moves there first;
    // save() and restore() keep the shift from adding up across labels.
    painter.translate(m_slots.at(index).mm.topLeft() * dotsPerMm);
    painter.setPen(Qt::black);
    QList<QRectF> lines;
    for (const QRectF &line : plan.titleLines)
        lines.append(toDevice(line, dotsPerMm));
    drawTitle(painter, lines, item.title);
    if (!plan.author.isEmpty())
        drawLine(painter, toDevice(plan.author, dotsPerMm), item.author.simplified(),
            fontFor(plan.author.height() * dotsPerMm, false), Qt::AlignLeft);
    if (!plan.variant.isEmpty())
        drawLine(painter, toDevice(plan.variant, dotsPerMm), item.variant.simplified(),
            fontFor(plan.variant.height() * dotsPerMm, false), Qt::AlignLeft);
    drawPrice(painter, toDevice(plan.price, dotsPerMm), formatMoney(item.price));
    if (plan.symbol) {
        drawBars(painter, plan, dotsPerMm);
        drawDigits(painter, plan, dotsPerMm);
    }
    painter.restore();
}

void LabelSheet::paintPage(QPainter &painter, int page, qreal dotsPerMm) const
{
    for (int i = 0; i < m_slots.size(); ++i) {
        if (m_slots.at(i).page == page)
            paintLabel(painter, i, dotsPerMm);
    }
}

bool LabelSheet::paint(QPagedPaintDevice &device, QString *error) const
{
    QPainter painter;
    // begin() fails when the device cannot be opened, for example a PDF path that cannot be
    // written; nothing has been painted by then.
    if (!painter.begin(&device)) {
        if (error)
            *error = texts::labels::notPrinted(QString());
        return false;
    }
    // An inch is 25.4 mm, so a 300 dpi device gives about 11.8 dots to a millimetre.
    const qreal dotsPerMm = device.logicalDpiX() / 25.4;
    for (int page = 0; page < pageCount(); ++page) {
        // A device starts on its first page, so a new one is requested between pages; asking
        // before page 0 would put out a blank sheet.
        if (page > 0)
            device.newPage();
        paintPage(painter, page, dotsPerMm);
    }
    return painter.end();
}

QImage LabelSheet::pageImage(int page, qreal pxPerMm) const
{
    const QSize size = (m_template.pageMm * pxPerMm).toSize();
    // A tiny page or scale can round to zero pixels, and a null image cannot be painted on, hence
    // at least 1 by 1.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, page, pxPerMm);
    return image;
}
