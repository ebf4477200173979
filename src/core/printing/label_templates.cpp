#include "core/printing/label_templates.h"

#include "core/base/texts.h"

namespace {

// What a size keeps when space is short, and how tall each part is.
struct Contents {
    QString (*holds)();
    int titleLines;
    bool author;
    bool variant;
    qreal titleMm;
    qreal smallMm;
    qreal priceMm;
    qreal barsMm;
    qreal digitsMm;
    qreal paddingMm;
};

// A large label: two title lines, author, variant, price, barcode.
constexpr Contents allParts { &texts::labels::holdsAll, 2, true, true, 3.4, 2.8, 7.0, 10.0, 2.8, 1.5 };
// About 45 by 25: the variant goes, the author keeps one small line.
constexpr Contents mediumParts { &texts::labels::holdsMedium, 1, true, false, 2.8, 2.3, 4.6, 7.0, 2.3, 1.2 };
// 30 by 20: the price and the barcode, the title in one line.
constexpr Contents smallParts { &texts::labels::holdsSmall, 1, false, false, 2.5, 2.4, 4.2, 6.6, 2.2, 1.0 };

// One size: a roll has one label per page, as large as the page; a sheet lays them edge to edge
// from its first label's top left.
struct Size {
    const char16_t *code;
    QString (*name)();
    QSizeF pageMm;
    QSizeF labelMm;
    int columns;
    int rows;
    QPointF firstMm;
    const Contents *contents;
};

LabelTemplate templateOf(const Size &size)
{
    const Contents &c = *size.contents;
    LabelTemplate t;
    t.code = QString::fromUtf16(size.code);
    t.name = size.name();
    t.holds = c.holds();
    t.pageMm = size.pageMm;
    t.labelMm = size.labelMm;
    t.pitchMm = size.labelMm;
    t.columns = size.columns;
    t.rows = size.rows;
    t.firstMm = size.firstMm;
    t.paddingMm = c.paddingMm;
    t.titleLines = c.titleLines;
    t.author = c.author;
    t.variant = c.variant;
    t.titleMm = c.titleMm;
    t.smallMm = c.smallMm;
    t.priceMm = c.priceMm;
    t.barsMm = c.barsMm;
    t.digitsMm = c.digitsMm;
    return t;
}

} // namespace

QList<LabelTemplate> labelTemplates()
{
    const QSizeF a4(210, 297);
    // The usual sheets: 70 x 37 mm edge to edge, and 48.5 x 25.4 mm inside an 8 mm margin.
    const Size sizes[] = {
        { u"roll-58x40", &texts::labels::roll58x40, QSizeF(58, 40), QSizeF(58, 40), 1, 1, {}, &allParts },
        { u"roll-43x25", &texts::labels::roll43x25, QSizeF(43, 25), QSizeF(43, 25), 1, 1, {}, &mediumParts },
        { u"roll-30x20", &texts::labels::roll30x20, QSizeF(30, 20), QSizeF(30, 20), 1, 1, {}, &smallParts },
        { u"a4-3x8", &texts::labels::sheet3x8, a4, QSizeF(70, 37), 3, 8, QPointF(0, 0.5), &allParts },
        { u"a4-4x11", &texts::labels::sheet4x11, a4, QSizeF(48.5, 25.4), 4, 11, QPointF(8, 8.8),
            &mediumParts },
    };
    QList<LabelTemplate> all;
    for (const Size &size : sizes)
        all.append(templateOf(size));
    return all;
}

LabelTemplate labelTemplate(const QString &code)
{
    const QList<LabelTemplate> all = labelTemplates();
    for (const LabelTemplate &t : all) {
        if (t.code == code)
            return t;
    }
    return all.first();
}

QList<LabelSlot> labelSlots(const LabelTemplate &tmpl, int count, int start)
{
    QList<LabelSlot> placed;
    const int perPage = tmpl.perPage();
    const int first = tmpl.isSheet() ? std::clamp(start, 1, perPage) - 1 : 0;
    placed.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        const int position = first + i;
        const int onPage = position % perPage;
        const int column = onPage % tmpl.columns;
        const int row = onPage / tmpl.columns;
        const QPointF topLeft(
            tmpl.firstMm.x() + column * tmpl.pitchMm.width(), tmpl.firstMm.y() + row * tmpl.pitchMm.height());
        placed.append({ position / perPage, QRectF(topLeft, tmpl.labelMm) });
    }
    return placed;
}
