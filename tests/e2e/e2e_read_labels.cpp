// Reads printed labels back the way a shop checks them: the pictures of a PDF's pages (pdftoppm at
// <dpi>), every label of the size cut out where the size places it, and its barcode read by the
// application's own decoder. One line per label, in print order: the code read, or "-" where nothing
// reads.
//
//   e2e_read_labels <size code> <dpi> <labels> <start> <page.png>...

#include "core/printing/label_templates.h"
#include "support/label_reading.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 5) {
        std::fputs("usage: e2e_read_labels <size code> <dpi> <labels> <start> <page.png>...\n", stderr);
        return 2;
    }
    const LabelTemplate size = labelTemplate(args.at(0));
    const qreal dpi = args.at(1).toDouble();
    QList<QImage> pages;
    for (const QString &file : args.mid(4))
        pages.append(QImage(file));
    QTemporaryDir cuts;
    const QList<LabelSlot> placed = labelSlots(size, args.at(2).toInt(), args.at(3).toInt());
    for (int i = 0; i < placed.size(); ++i) {
        const LabelSlot &slot = placed.at(i);
        const QString code = readLabelCut(
            pages.value(slot.page), slot.mm, dpi, cuts.filePath(QStringLiteral("label-%1.png").arg(i)));
        std::printf("%s\n", code.isEmpty() ? "-" : qPrintable(code));
    }
    return 0;
}
