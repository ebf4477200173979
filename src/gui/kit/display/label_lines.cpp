#include "gui/kit/display/label_lines.h"

#include <QFontMetrics>

namespace {

// Greedy wrap between words; a word wider than the line keeps a line of its own.
QStringList wrapWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + u' ' + word;
        if (line.isEmpty() || metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        lines.append(line);
        line = word;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

bool fits(const QStringList &lines, const QFontMetrics &metrics, int width, int maxLines)
{
    if (lines.size() > maxLines)
        return false;
    for (const QString &line : lines) {
        if (metrics.horizontalAdvance(line) > width)
            return false;
    }
    return true;
}

// The first lines as wrapped, each cut to the width, and the rest of the text joined on the last.
QStringList keepLines(const QStringList &wrapped, const QFontMetrics &metrics, int width, int keep)
{
    QStringList lines;
    for (int i = 0; i < keep && i < wrapped.size(); ++i)
        lines.append(metrics.elidedText(wrapped.at(i), Qt::ElideRight, width));
    return lines;
}

} // namespace

QStringList labelLines(const QString &label, const QFontMetrics &metrics, int width, int maxLines)
{
    QStringList wrapped = wrapWords(label, metrics, width);
    if (width <= 0 || maxLines < 1 || fits(wrapped, metrics, width, maxLines))
        return wrapped;
    const qsizetype cut = label.lastIndexOf(QStringLiteral(" · "));
    const QString tail = cut > 0 ? label.mid(cut) : QString();
    const int tailWidth = metrics.horizontalAdvance(tail);
    if (tail.isEmpty() || tailWidth > width) {
        // No variant, or one too wide for a line: the text as it comes, the last line cut.
        QStringList lines = keepLines(wrapped, metrics, width, maxLines - 1);
        lines.append(metrics.elidedText(wrapped.mid(maxLines - 1).join(u' '), Qt::ElideRight, width));
        return lines;
    }
    const QStringList title = wrapWords(label.left(cut), metrics, width);
    QStringList lines = keepLines(title, metrics, width, maxLines - 1);
    const QString rest = title.mid(maxLines - 1).join(u' ');
    lines.append(
        rest.isEmpty() ? tail.mid(1) : metrics.elidedText(rest, Qt::ElideRight, width - tailWidth) + tail);
    return lines;
}
