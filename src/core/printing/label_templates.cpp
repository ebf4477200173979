#include "core/printing/label_templates.h"

#include "core/base/texts.h"

namespace {

LabelTemplate roll(const QString &code, const QString &name, QSizeF size)
{
    LabelTemplate t;
    t.code = code;
    t.name = name;
    t.pageMm = size;
    t.labelMm = size;
    t.pitchMm = size;
    return t;
}

// A large label: two title lines, author, variant, price, barcode.
void holdAll(LabelTemplate &t)
{
    t.holds = texts::labels::holdsAll();
    t.titleLines = 2;
    t.author = true;
    t.variant = true;
    t.titleMm = 3.4;
    t.smallMm = 2.8;
    t.priceMm = 7.0;
    t.barsMm = 10.0;
    t.digitsMm = 2.8;
}

// About 45 by 25: the variant goes, the author keeps one small line.
void holdMedium(LabelTemplate &t)
{
    t.holds = texts::labels::holdsMedium();
    t.titleLines = 1;
    t.author = true;
    t.variant = false;
    t.titleMm = 2.8;
    t.smallMm = 2.3;
    t.priceMm = 4.6;
    t.barsMm = 7.0;
    t.digitsMm = 2.3;
    t.paddingMm = 1.2;
}

// 30 by 20: the price and the barcode, the title in one line.
void holdSmall(LabelTemplate &t)
{
    t.holds = texts::labels::holdsSmall();
    t.titleLines = 1;
    t.author = false;
    t.variant = false;
    t.titleMm = 2.5;
    t.priceMm = 4.2;
    t.barsMm = 6.6;
    t.digitsMm = 2.2;
    t.paddingMm = 1.0;
}

LabelTemplate sheet(
    const QString &code, const QString &name, int columns, int rows, QSizeF label, QPointF first)
{
    LabelTemplate t;
    t.code = code;
    t.name = name;
    t.pageMm = QSizeF(210, 297);
    t.labelMm = label;
    t.pitchMm = label;
    t.columns = columns;
    t.rows = rows;
    t.firstMm = first;
    return t;
}

} // namespace

QList<LabelTemplate> labelTemplates()
{
    LabelTemplate r58 = roll(QStringLiteral("roll-58x40"), texts::labels::roll58x40(), QSizeF(58, 40));
    holdAll(r58);
    LabelTemplate r43 = roll(QStringLiteral("roll-43x25"), texts::labels::roll43x25(), QSizeF(43, 25));
    holdMedium(r43);
    LabelTemplate r30 = roll(QStringLiteral("roll-30x20"), texts::labels::roll30x20(), QSizeF(30, 20));
    holdSmall(r30);
    // The usual sheets: 70 x 37 mm edge to edge, and 48.5 x 25.4 mm inside an 8 mm margin.
    LabelTemplate a24
        = sheet(QStringLiteral("a4-3x8"), texts::labels::sheet3x8(), 3, 8, QSizeF(70, 37), QPointF(0, 0.5));
    holdAll(a24);
    LabelTemplate a44 = sheet(
        QStringLiteral("a4-4x11"), texts::labels::sheet4x11(), 4, 11, QSizeF(48.5, 25.4), QPointF(8, 8.8));
    holdMedium(a44);
    return { r58, r43, r30, a24, a44 };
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
