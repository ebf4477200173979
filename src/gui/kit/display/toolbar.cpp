/*
 * Places its children by hand in wrapping lines, without a QLayout. arrange does the work for both
 * uses: with apply false it only measures the height for heightForWidth and sizeHint, with apply
 * true it also sets geometries after an addition, a resize or a layout request. The items and
 * their stretch flags sit in two parallel lists that must grow together.
 */
#include "gui/kit/display/toolbar.h"

#include <QEvent>

namespace {
constexpr int kSpacing = 8;
constexpr int kBelow = 12;

// What the widget asks for, within the bounds set on it (a fixed-width select says 220 this way).
int preferredWidth(const QWidget *w, bool stretch)
{
    // A stretching item is counted at its minimum, though at least 160, so it wraps late and grows
    // from spare width instead.
    const int want = stretch ? qMax(w->minimumSizeHint().width(), 160) : w->sizeHint().width();
    return qBound(w->minimumWidth(), want, w->maximumWidth());
}
} // namespace

Toolbar::Toolbar(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Toolbar::addWidget(QWidget *widget, bool stretch)
{
    widget->setParent(this);
    m_items << widget;
    m_stretch << stretch;
    // setParent hides the widget and arrange passes over hidden items, so it has to be shown
    // first.
    widget->show();
    updateGeometry();
    arrange(width(), true);
}

int Toolbar::arrange(int width, bool apply) const
{
    // Lines are filled greedily with preferred widths; stretching items then share the spare width.
    int y = 0;
    qsizetype i = 0;
    while (i < m_items.size()) {
        qsizetype end = i;
        int used = 0;
        int lineHeight = 0;
        while (end < m_items.size()) {
            QWidget *w = m_items.at(end);
            if (w->isHidden()) {
                ++end;
                continue;
            }
            const int want = preferredWidth(w, m_stretch.at(end));
            const int next = used + (used > 0 ? kSpacing : 0) + want;
            // The first item of a line is taken however wide it is; without used > 0 an item wider
            // than the toolbar would never be placed and the outer loop would not end.
            if (next > width && used > 0)
                break;
            used = next;
            lineHeight = qMax(lineHeight, w->sizeHint().height());
            ++end;
        }
        if (apply) {
            int stretchers = 0;
            for (qsizetype k = i; k < end; ++k)
                stretchers += (!m_items.at(k)->isHidden() && m_stretch.at(k)) ? 1 : 0;
            const int spare = qMax(0, width - used);
            int x = 0;
            for (qsizetype k = i; k < end; ++k) {
                QWidget *w = m_items.at(k);
                if (w->isHidden())
                    continue;
                // At a width of 500, a stretching 160 and a fixed 220 use 388 with the gap; the
                // spare 112 makes the first 272.
                int ww = preferredWidth(w, m_stretch.at(k));
                if (m_stretch.at(k) && stretchers > 0)
                    ww = qMin(ww + spare / stretchers, w->maximumWidth());
                ww = qMin(ww, width);
                const int h = w->sizeHint().height();
                w->setGeometry(x, y + (lineHeight - h) / 2, ww, h);
                x += ww + kSpacing;
            }
        }
        y += lineHeight + kSpacing;
        i = end;
    }
    // The gap after the last line is swapped for the space below: two lines of 32 leave y at 80
    // and return 84.
    return y > 0 ? y - kSpacing + kBelow : 0;
}

int Toolbar::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize Toolbar::sizeHint() const
{
    int w = 0;
    for (QWidget *item : m_items)
        w += preferredWidth(item, false) + kSpacing;
    return { w, arrange(qMax(w, 1), false) };
}

QSize Toolbar::minimumSizeHint() const
{
    return { 0, 0 };
}

void Toolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool Toolbar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        arrange(width(), true);
    return QWidget::event(event);
}
