#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The label sizes a shop buys: thermal rolls of one label per page and A4 sheets of many. All
// measures are millimetres.
struct LabelTemplate {
    QString code; // remembered per user: "roll-58x40" ...
    QString name; // shown in the choice
    QString holds; // what the size keeps when space is short
    QSizeF pageMm;
    QSizeF labelMm;
    int columns = 1;
    int rows = 1;
    QPointF firstMm; // top left of the first label on the page
    QSizeF pitchMm; // from one label's top left to the next one's
    qreal paddingMm = 1.5;
    // The parts a label holds, and their heights.
    int titleLines = 1;
    bool author = false;
    bool variant = false;
    qreal titleMm = 3.0; // cap-to-descender height of a title line
    qreal smallMm = 2.4; // author and variant lines
    qreal priceMm = 5.0;
    qreal barsMm = 8.0; // height of the bars
    qreal digitsMm = 2.4; // the code's text under the bars

    int perPage() const { return columns * rows; }
    bool isSheet() const { return perPage() > 1; }
};

QList<LabelTemplate> labelTemplates();
// The template of that code; the first one for an unknown code.
LabelTemplate labelTemplate(const QString &code);

// Where one label goes: the page (from 0) and its rectangle on that page.
struct LabelSlot {
    int page = 0;
    QRectF mm;
};

// The slots of count labels, beginning at position start (1 = the top left label of the first page;
// the positions before it on a partly used sheet stay empty), row by row. A roll ignores start.
QList<LabelSlot> labelSlots(const LabelTemplate &tmpl, int count, int start = 1);
