#include "gui/printing/receipt_sheet.h"

#include "core/base/texts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace {

using Kind = ReceiptRow::Kind;

constexpr double kMmPerInch = 25.4;
// A roll is cut a little below the last line, so the cashier's name is not torn off.
constexpr double kRollTailMm = 8.0;
// What is measured for a roll's length: a PDF's resolution; a printer's own metrics differ by far
// less than the tail.
constexpr int kMeasureDpi = 1200;

struct SheetStyle {
    double pageWidthMm = 0;
    double marginMm = 0;
    double columnMm = 0; // the text column's width
    double bodyPt = 0;
    double headingPt = 0;
    double totalPt = 0;
};

SheetStyle styleOf(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::Roll58:
        // A 58 mm printer prints on the middle 48 mm.
        return { 58, 5, 48, 7.5, 9.5, 10.5 };
    case ReceiptPaper::Roll80:
        return { 80, 4, 72, 9, 11, 12 };
    case ReceiptPaper::A4:
        break;
    }
    return { 210, 20, 100, 10, 13, 14 };
}

constexpr QSizeF kA4Mm { 210, 297 };

QFont sheetFont(double pt, bool bold)
{
    QFont font(QStringLiteral("Noto Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pt);
    font.setBold(bold);
    return font;
}

// Paper is printed black on white whatever the screen's scheme, so the sheet takes no theme colours.
// Lays the rows down one under the other on a device, in its pixels, and paints them when given a
// painter; the same walk measures a roll's length and prints it, so the two cannot disagree.
class SheetPen {
public:
    SheetPen(QPaintDevice *device, const SheetStyle &style, QPainter *painter, QPrinter *pages)
        : m_device(device)
        , m_style(style)
        , m_painter(painter)
        , m_pages(pages)
        , m_pxPerMm(device->logicalDpiY() / kMmPerInch)
        , m_left(style.marginMm * m_pxPerMm)
        , m_width(style.columnMm * m_pxPerMm)
        , m_y(style.marginMm * m_pxPerMm)
    { }

    void add(const ReceiptRow &row)
    {
        switch (row.kind) {
        case Kind::Rule:
            rule();
            return;
        case Kind::Heading:
            text(row.left, sheetFont(m_style.headingPt, true), Qt::AlignHCenter, mm(0.8));
            return;
        case Kind::Centered:
            text(row.left, sheetFont(m_style.bodyPt, false), Qt::AlignHCenter, mm(0.4));
            return;
        case Kind::Label:
            // A line's name stays on the sheet of its quantity and amount.
            text(row.left, sheetFont(m_style.bodyPt, true), Qt::AlignLeft, mm(0.2),
                QFontMetricsF(sheetFont(m_style.bodyPt, false), m_device).height());
            return;
        case Kind::Pair:
            pair(row, sheetFont(m_style.bodyPt, false), mm(0.4));
            return;
        case Kind::Total:
            pair(row, sheetFont(m_style.totalPt, true), mm(1.0));
            return;
        }
    }

    double usedMm() const { return m_y / m_pxPerMm; }

private:
    double mm(double value) const { return value * m_pxPerMm; }

    // On an A4 sheet a row that would run past the bottom margin starts the next page.
    void makeRoom(double height)
    {
        if (!m_pages || !m_painter)
            return;
        const double bottom = m_device->height() - mm(m_style.marginMm);
        if (m_y + height <= bottom || m_y <= mm(m_style.marginMm))
            return;
        m_pages->newPage();
        m_y = mm(m_style.marginMm);
    }

    void rule()
    {
        makeRoom(mm(3));
        m_y += mm(1.5);
        if (m_painter) {
            QPen pen(Qt::black, mm(0.25), Qt::DashLine);
            m_painter->setPen(pen);
            m_painter->drawLine(QPointF(m_left, m_y), QPointF(m_left + m_width, m_y));
        }
        m_y += mm(1.5);
    }

    // keepNext: the height of what must follow on the same sheet.
    void text(const QString &value, const QFont &font, Qt::Alignment align, double after, double keepNext = 0)
    {
        const int flags = int(align) | Qt::AlignTop | Qt::TextWordWrap;
        const QFontMetricsF metrics(font, m_device);
        const QRectF box = metrics.boundingRect(QRectF(m_left, 0, m_width, 1e6), flags, value);
        makeRoom(box.height() + after + keepNext);
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(Qt::black);
            m_painter->drawText(QRectF(m_left, m_y, m_width, box.height()), flags, value);
        }
        m_y += box.height() + after;
    }

    // The amount keeps its place on the right; a long text on the left wraps before it.
    void pair(const ReceiptRow &row, const QFont &font, double after)
    {
        const QFontMetricsF metrics(font, m_device);
        const double rightWidth = metrics.horizontalAdvance(row.right);
        const double leftWidth = qMax(m_width - rightWidth - mm(2), m_width / 3);
        const int leftFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF leftBox = metrics.boundingRect(QRectF(0, 0, leftWidth, 1e6), leftFlags, row.left);
        const double height = qMax(leftBox.height(), metrics.height());
        makeRoom(height);
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(Qt::black);
            m_painter->drawText(QRectF(m_left, m_y, leftWidth, height), leftFlags, row.left);
            m_painter->drawText(
                QRectF(m_left, m_y, m_width, metrics.height()), Qt::AlignRight | Qt::AlignTop, row.right);
        }
        m_y += height + after;
    }

    QPaintDevice *m_device;
    SheetStyle m_style;
    QPainter *m_painter;
    QPrinter *m_pages;
    double m_pxPerMm;
    double m_left;
    double m_width;
    double m_y;
};

double contentMm(const SheetStyle &style, const QList<ReceiptRow> &rows)
{
    QImage measure(1, 1, QImage::Format_Mono);
    const int dotsPerMeter = qRound(kMeasureDpi / kMmPerInch * 1000);
    measure.setDotsPerMeterX(dotsPerMeter);
    measure.setDotsPerMeterY(dotsPerMeter);
    SheetPen pen(&measure, style, nullptr, nullptr);
    for (const ReceiptRow &row : rows)
        pen.add(row);
    return pen.usedMm();
}

} // namespace

QString receiptPaperCode(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::Roll58:
        return QStringLiteral("58");
    case ReceiptPaper::Roll80:
        return QStringLiteral("80");
    case ReceiptPaper::A4:
        break;
    }
    return QStringLiteral("a4");
}

ReceiptPaper receiptPaperFromCode(const QString &code)
{
    if (code == u"58")
        return ReceiptPaper::Roll58;
    if (code == u"a4")
        return ReceiptPaper::A4;
    return ReceiptPaper::Roll80;
}

QSizeF receiptPageMm(ReceiptPaper paper, const QList<ReceiptRow> &rows)
{
    if (paper == ReceiptPaper::A4)
        return kA4Mm;
    const SheetStyle style = styleOf(paper);
    return { style.pageWidthMm, std::ceil(contentMm(style, rows) + kRollTailMm) };
}

bool paintReceipt(QPrinter &printer, ReceiptPaper paper, const QList<ReceiptRow> &rows, QString *error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = texts::printing::printerRefused();
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    SheetPen pen(&printer, styleOf(paper), &painter, paper == ReceiptPaper::A4 ? &printer : nullptr);
    for (const ReceiptRow &row : rows)
        pen.add(row);
    if (!painter.end()) {
        if (error)
            *error = texts::printing::printerRefused();
        return false;
    }
    return true;
}

PrintJob receiptJob(ReceiptPaper paper, const QList<ReceiptRow> &rows)
{
    return { receiptPageMm(paper, rows), [paper, rows](QPrinter &printer, QString *error) {
                return paintReceipt(printer, paper, rows, error);
            } };
}
