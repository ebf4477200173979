#pragma once

#include "core/printing/label_layout.h"
#include "core/printing/label_templates.h"

#include <QImage>
#include <QList>

class QPagedPaintDevice;
class QPainter;

// Price labels laid out on the pages of one template: which label goes where, and the painting of a
// page on a printer, a PDF or a preview picture. Paper is printed black on white in either colour
// scheme: a label is read by a scanner, not on the screen.
class LabelSheet {
public:
    // labels as printed, one entry per label (expandLabels); start is the first free position of a
    // partly used sheet. Throws AppError when any barcode cannot be printed readably at dpi.
    LabelSheet(const LabelTemplate &tmpl, const QList<LabelItem> &labels, int start, int dpi);

    const LabelTemplate &labelTemplate() const { return m_template; }
    int labelCount() const { return int(m_labels.size()); }
    int pageCount() const;
    const QList<LabelSlot> &placement() const { return m_slots; }

    // Page page with its origin at the paper's top left corner, dotsPerMm device units to a millimetre.
    void paintPage(QPainter &painter, int page, qreal dotsPerMm) const;
    // Every page on device, whose page is the template's page without margins. False with the reason
    // in *error when the device cannot be painted on.
    bool paint(QPagedPaintDevice &device, QString *error = nullptr) const;
    // One page as a picture on white, pxPerMm pixels to a millimetre.
    QImage pageImage(int page, qreal pxPerMm) const;

private:
    void paintLabel(QPainter &painter, int index, qreal dotsPerMm) const;

    LabelTemplate m_template;
    QList<LabelItem> m_labels;
    QList<LabelPlan> m_plans;
    QList<LabelSlot> m_slots;
};
