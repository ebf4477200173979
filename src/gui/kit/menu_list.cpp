/*
 * Paints menu items as rows of equal height and turns mouse and keyboard input into a highlighted
 * row and an activated index. The highlight is one index shared by both kinds of input, so the
 * arrow keys go on from where the pointer was. It does not run actions or close anything; it emits
 * the index and leaves the rest to its owner.
 */
#include "gui/kit/menu_list.h"

#include "gui/kit/icon.h"
#include "gui/kit/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kRow = 36;
} // namespace

MenuList::MenuList(QWidget *parent)
    : QWidget(parent)
{
    // Moves must arrive without a pressed button for the highlight to follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void MenuList::setItems(const QList<MenuItem> &items)
{
    m_items = items;
    // The first row starts highlighted, so Enter works at once; -1 stands for no row.
    m_highlight = items.isEmpty() ? -1 : 0;
    updateGeometry();
    update();
}

void MenuList::setHighlighted(int index)
{
    m_highlight = index;
    update();
}

QSize MenuList::sizeHint() const
{
    const QFontMetrics fm(Theme::font());
    int w = 0;
    for (const MenuItem &item : m_items)
        w = qMax(w, 10 + 16 + 10 + fm.horizontalAdvance(item.label) + 10);
    return { w, int(m_items.size()) * kRow };
}

void MenuList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = Theme::font();
    p.setFont(f);
    const QColor text = Theme::color(Token::Text);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r(0, i * kRow, width(), kRow);
        if (i == m_highlight) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Token::AccentSoft));
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        if (!m_items.at(i).icon.isEmpty())
            Icon::paint(p, QRectF(r.left() + 10, r.top(), 16, kRow), m_items.at(i).icon, 16, text);
        p.setPen(text);
        p.drawText(
            r.adjusted(10 + 16 + 10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, m_items.at(i).label);
    }
}

void MenuList::mouseMoveEvent(QMouseEvent *event)
{
    const int i = int(event->position().y()) / kRow;
    if (i >= 0 && i < m_items.size() && i != m_highlight)
        setHighlighted(i);
}

void MenuList::mouseReleaseEvent(QMouseEvent *event)
{
    const int i = int(event->position().y()) / kRow;
    // Integer division rounds towards zero, so a release at y = -20 would give row 0; the
    // rectangle test rules out releases outside the list.
    if (i >= 0 && i < m_items.size() && rect().contains(event->position().toPoint()))
        Q_EMIT activated(i);
}

void MenuList::keyPressEvent(QKeyEvent *event)
{
    const int n = int(m_items.size());
    switch (event->key()) {
    case Qt::Key_Down:
        // Wraps around: with three rows, 2 goes to 0. The test for zero rows also prevents a
        // division by zero.
        if (n)
            setHighlighted((m_highlight + 1) % n);
        return;
    case Qt::Key_Up:
        if (n)
            setHighlighted(m_highlight <= 0 ? n - 1 : m_highlight - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlight >= 0 && m_highlight < n)
            Q_EMIT activated(m_highlight);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return;
    default:
        break;
    }
    // Keys not handled here, such as Escape, go to the base class, which lets them travel on to
    // the parent.
    QWidget::keyPressEvent(event);
}
