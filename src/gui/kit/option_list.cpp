/*
 * Shows the options as rows, with an optional create row after them, and lets the user pick one by
 * mouse, arrow keys or typed letters. Rows are addressed by index throughout, and the create row
 * has the index just past the last option. Painting and hit testing both take their geometry from
 * rowRect(), and selectable() decides for all input which rows may be highlighted or activated. A
 * choice leaves as activated(index). The highlight is separate from the chosen value, which stays
 * as setOptions() gave it.
 */
#include "gui/kit/option_list.h"

#include "gui/kit/icon.h"
#include "gui/kit/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace {
constexpr int kRow = 36;
constexpr int kSeparator = 9; // the line above the create entry, with room around it
} // namespace

OptionList::OptionList(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("listbox"));
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void OptionList::setOptions(
    const QList<SelectOption> &options, const QString &chosen, const QString &createLabel)
{
    m_options = options;
    m_chosen = chosen;
    m_createLabel = createLabel;
    m_highlight = -1;
    // Starts on the first option with the chosen value, even a disabled one; without a match
    // nothing is highlighted.
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == chosen) {
            m_highlight = i;
            break;
        }
    }
    updateGeometry();
    update();
}

int OptionList::rowCount() const
{
    return int(m_options.size()) + (m_createLabel.isEmpty() ? 0 : 1);
}

QRect OptionList::rowRect(int index) const
{
    // With three options the create row starts at 3 * 36 + 9 = 117, below the gap for the line.
    const int y = index * kRow + (index >= m_options.size() ? kSeparator : 0);
    return { 0, y, width(), kRow };
}

QSize OptionList::sizeHint() const
{
    const QFontMetrics fm(Theme::font());
    int w = 160;
    for (const SelectOption &o : m_options)
        w = qMax(w, fm.horizontalAdvance(o.label) + 10 + 10 + 16 + 8);
    if (!m_createLabel.isEmpty())
        w = qMax(w, fm.horizontalAdvance(m_createLabel) + 10 + 16 + 8 + 10);
    int h = int(m_options.size()) * kRow;
    if (!m_createLabel.isEmpty())
        h += kSeparator + kRow;
    return { w, h };
}

bool OptionList::selectable(int index) const
{
    if (index < 0 || index >= rowCount())
        return false;
    // The range check above lets the index of the create row through just when that row exists, so
    // at() is not reached with an index past the options.
    return index == m_options.size() || !m_options.at(index).disabled;
}

void OptionList::setHighlighted(int index)
{
    m_highlight = index;
    if (index >= 0) {
        // Inside a scroll area: keep the row in view.
        if (auto *area
            = qobject_cast<QScrollArea *>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
            // A scroll area holds its widget in a viewport, hence the grandparent. The vertical
            // margin of 36 / 2 + 4 = 22 around the centre shows the whole row and 4 pixels beyond.
            const QRect r = rowRect(index);
            area->ensureVisible(r.center().x(), r.center().y(), 0, kRow / 2 + 4);
        }
    }
    update();
}

int OptionList::rowAt(const QPoint &pos) const
{
    // A point in the gap above the create row is in no row and gives -1.
    for (int i = 0; i < rowCount(); ++i) {
        if (rowRect(i).contains(pos))
            return i;
    }
    return -1;
}

// Moves to the next selectable row in the direction of step, which is 1 or -1, without wrapping.
// With row 1 disabled, a step down from 0 goes to 2. If no row that way is selectable, the
// highlight stays.
void OptionList::moveHighlight(int step)
{
    const int n = rowCount();
    if (n == 0)
        return;
    int i = m_highlight;
    for (int k = 0; k < n; ++k) {
        // With no highlight the search starts at the end that the step moves away from.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : qBound(0, i + step, n - 1);
        if (selectable(i)) {
            setHighlighted(i);
            return;
        }
        if ((step > 0 && i == n - 1) || (step < 0 && i == 0))
            return;
    }
}

void OptionList::typeAhead(const QString &text)
{
    // Letters typed within a second of each other form one prefix.
    if (!m_typedAt.isValid() || m_typedAt.elapsed() > 1000)
        m_typed.clear();
    m_typedAt.restart();
    m_typed += text;
    const int n = int(m_options.size());
    if (n == 0)
        return;
    // A repeated single letter cycles through the options starting with it.
    const bool cycling = m_typed.size() > 1 && m_typed.count(m_typed.front()) == m_typed.size();
    const QString prefix = cycling ? QString(m_typed.front()) : m_typed;
    // A first or repeated letter looks past the current row, a longer prefix starts on it. With
    // Berlin, Bern and Bonn, "b" finds Berlin, "be" stays there and "bern" moves to Bern, while
    // "b" typed twice goes from Berlin to Bern.
    const int start = (m_typed.size() == 1 || cycling) ? m_highlight + 1 : qMax(0, m_highlight);
    for (int k = 0; k < n; ++k) {
        // The start may lie past the last option, as when the create row is highlighted; the
        // remainder wraps it to the front.
        const int i = (start + k + n) % n;
        if (!m_options.at(i).disabled && m_options.at(i).label.startsWith(prefix, Qt::CaseInsensitive)) {
            setHighlighted(i);
            return;
        }
    }
}

void OptionList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = Theme::font();
    const QFontMetrics fm(f);
    p.setFont(f);
    for (int i = 0; i < rowCount(); ++i) {
        const QRect r = rowRect(i);
        const bool isCreate = i == m_options.size();
        if (isCreate) {
            // The gap is 9 pixels high, and top - 5 is its middle, with 4 pixels free on either
            // side.
            p.fillRect(QRect(0, r.top() - kSeparator / 2 - 1, width(), 1), Theme::color(Token::Border));
        }
        p.setOpacity(selectable(i) ? 1.0 : 0.45);
        // The highlight may sit on a disabled chosen option; it is not painted then, and Enter
        // does nothing.
        if (i == m_highlight && selectable(i)) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Token::AccentSoft));
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        if (isCreate) {
            const QColor accent = Theme::color(Token::Accent);
            Icon::paint(
                p, QRectF(r.left() + 10, r.top(), 16, r.height()), QStringLiteral("plus"), 16, accent);
            p.setPen(accent);
            p.drawText(r.adjusted(10 + 16 + 8, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                fm.elidedText(m_createLabel, Qt::ElideRight, r.width() - 44));
        } else {
            const SelectOption &o = m_options.at(i);
            const bool chosen = o.value == m_chosen;
            p.setPen(Theme::color(Token::Text));
            p.drawText(r.adjusted(10, 0, -10 - 16 - 8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                fm.elidedText(o.label, Qt::ElideRight, r.width() - 44));
            if (chosen)
                Icon::paint(p, QRectF(r.right() - 10 - 16, r.top(), 16, r.height()), QStringLiteral("check"),
                    16, Theme::color(Token::Accent));
        }
        // The line above the create row is drawn before its own opacity is set, so a disabled last
        // option would otherwise dim it.
        p.setOpacity(1.0);
    }
}

void OptionList::mouseMoveEvent(QMouseEvent *event)
{
    const int i = rowAt(event->position().toPoint());
    if (i != m_highlight && selectable(i)) {
        // Set directly instead of through setHighlighted(), which could scroll the list under the
        // pointer.
        m_highlight = i;
        update();
    }
}

// The highlight stays when the pointer leaves, so the keys can go on from that row.
void OptionList::leaveEvent(QEvent *) { }

void OptionList::mouseReleaseEvent(QMouseEvent *event)
{
    const int i = rowAt(event->position().toPoint());
    if (selectable(i))
        Q_EMIT activated(i);
}

void OptionList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveHighlight(1);
        return;
    case Qt::Key_Up:
        moveHighlight(-1);
        return;
    case Qt::Key_Home:
        // Clearing the highlight makes moveHighlight() start from the end of the list and skip
        // disabled rows there.
        m_highlight = -1;
        moveHighlight(1);
        return;
    case Qt::Key_End:
        m_highlight = -1;
        moveHighlight(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Within a second of a typed letter, Space belongs to the prefix, so "New York" can be
        // typed; otherwise it chooses the row.
        if (event->key() == Qt::Key_Space && !m_typed.isEmpty() && m_typedAt.elapsed() < 1000) {
            typeAhead(QStringLiteral(" "));
            return;
        }
        if (selectable(m_highlight))
            Q_EMIT activated(m_highlight);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Stay in the list; the select closes on Escape or a choice.
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Control characters, such as the one Escape produces, are no search text and go to the base
    // class.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        typeAhead(text);
        return;
    }
    QWidget::keyPressEvent(event);
}
