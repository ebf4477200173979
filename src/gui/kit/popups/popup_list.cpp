/*
 * Keeps one highlighted row and announces the row the user chooses. The highlight has no field of
 * its own: it is the selection model's selected row, which highlight() writes and highlighted()
 * reads. Keys, type-ahead and pointer all end in highlight(), the first two scrolling to the row
 * and the pointer not. Choosing by key or mouse ends in choose(), which ignores disabled rows and
 * -1. m_typed and m_typedAt carry the typed prefix between key presses.
 */
#include "gui/kit/popups/popup_list.h"

#include "gui/kit/popups/popup_item_delegate.h"
#include "gui/kit/style/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int kTypeAheadMs = 1000;
} // namespace

PopupList::PopupList(QWidget *parent)
    : QListView(parent)
    , m_model(new PopupListModel(this))
    , m_delegate(new PopupItemDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Keys scroll the highlighted row into view themselves; the pointer never scrolls the list.
    setAutoScroll(false);
    // Without tracking, move events would arrive only while a button is held, and the highlight
    // could not follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The popover paints the surface behind the rows.
    viewport()->setAutoFillBackground(false);
    // sizeHint() is computed from the rows, so a new set of rows has to make the layout ask again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &QWidget::updateGeometry);
    connect(Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

void PopupList::setItems(const QList<PopupItem> &items)
{
    // The reset drops the selection; the typed prefix goes too, or the next letter would extend
    // one meant for the old rows.
    m_model->setItems(items);
    m_typed.clear();
}

const QList<PopupItem> &PopupList::items() const
{
    return m_model->items();
}

int PopupList::count() const
{
    return m_model->rowCount();
}

void PopupList::setRowHeight(int px)
{
    m_delegate->setRowHeight(px);
    // The view keeps the positions of rows it has laid out, so a new height needs a fresh layout
    // as well as a new size hint.
    scheduleDelayedItemsLayout();
    updateGeometry();
}

bool PopupList::isChoosable(int row) const
{
    return row >= 0 && row < count() && (m_model->flags(m_model->index(row)) & Qt::ItemIsEnabled);
}

int PopupList::highlighted() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void PopupList::setHighlighted(int row)
{
    highlight(row, true);
}

void PopupList::highlight(int row, bool scroll)
{
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (scroll)
        scrollTo(index);
}

int PopupList::choosableFrom(int row, int step) const
{
    for (int i = row; i >= 0 && i < count(); i += step) {
        if (isChoosable(i))
            return i;
    }
    return -1;
}

void PopupList::moveHighlight(int step)
{
    const int n = count();
    if (n == 0 || step == 0)
        return;
    const int current = highlighted();
    if (current < 0) {
        const int first = choosableFrom(step > 0 ? 0 : n - 1, step > 0 ? 1 : -1);
        if (first >= 0)
            setHighlighted(first);
        return;
    }
    int i = current;
    // At most n tries, so a list with no choosable row ends the loop. The double modulo is for
    // upward steps, as % keeps the sign: from row 0 of 5, step -1 gives -1, then 4. Without
    // cycling, reaching an end with no choosable row on the way leaves the highlight as it was.
    for (int k = 0; k < n; ++k) {
        if (m_cyclic)
            i = ((i + step) % n + n) % n;
        else if ((step > 0 && i == n - 1) || (step < 0 && i == 0))
            return;
        else
            i = qBound(0, i + step, n - 1);
        if (isChoosable(i)) {
            setHighlighted(i);
            return;
        }
    }
}

QSize PopupList::sizeHint() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int w = 0;
    int h = 0;
    for (int row = 0; row < count(); ++row) {
        const QModelIndex index = m_model->index(row);
        w = qMax(w, m_delegate->contentWidth(index));
        h += m_delegate->sizeHint(option, index).height();
    }
    const int frame = 2 * frameWidth();
    return { w + frame, h + frame };
}

void PopupList::keyboardSearch(const QString &search)
{
    if (!m_typedAt.isValid() || m_typedAt.elapsed() > kTypeAheadMs)
        m_typed.clear();
    m_typedAt.restart();
    m_typed += search;
    const int n = count();
    if (n == 0)
        return;
    // A repeated single letter goes round the choices starting with it.
    const bool cycling = m_typed.size() > 1 && m_typed.count(m_typed.front()) == m_typed.size();
    const QString prefix = cycling ? QString(m_typed.front()) : m_typed;
    const int current = highlighted();
    // One letter, or one repeated, looks after the current row to move on; a longer prefix starts
    // at the current row, so a row that still matches stays highlighted. If "b" went to row 4,
    // "ba" tries row 4 first. With nothing highlighted both start at row 0.
    const int start = (m_typed.size() == 1 || cycling) ? current + 1 : qMax(0, current);
    for (int k = 0; k < n; ++k) {
        // Wraps past the end: with 5 rows and row 4 highlighted, a first letter has start 5 and
        // tries row 0 first.
        const int row = (start + k + n) % n;
        const QModelIndex index = m_model->index(row);
        if (isChoosable(row) && index.data(Qt::CheckStateRole).isValid()
            && index.data().toString().startsWith(prefix, Qt::CaseInsensitive)) {
            setHighlighted(row);
            return;
        }
    }
}

void PopupList::choose(int row)
{
    if (isChoosable(row))
        Q_EMIT activated(m_model->index(row));
}

void PopupList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveHighlight(1);
        return;
    case Qt::Key_Up:
        moveHighlight(-1);
        return;
    case Qt::Key_Home:
        if (const int row = choosableFrom(0, 1); row >= 0)
            setHighlighted(row);
        return;
    case Qt::Key_End:
        if (const int row = choosableFrom(count() - 1, -1); row >= 0)
            setHighlighted(row);
        return;
    case Qt::Key_Space:
        // A space inside a name being typed belongs to the name.
        if (!m_typed.isEmpty() && m_typedAt.isValid() && m_typedAt.elapsed() < kTypeAheadMs) {
            keyboardSearch(QStringLiteral(" "));
            return;
        }
        // With no name under way, Space chooses like Enter.
        Q_FALLTHROUGH();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(highlighted());
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Escape and Backspace carry control characters as text, so they are not taken for typing.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        keyboardSearch(text);
        return;
    }
    // Escape and the rest travel on to the popover and the window.
    event->ignore();
}

void PopupList::mousePressEvent(QMouseEvent *event)
{
    // Not the view's own press handling: it would move the selection and start drags.
    event->accept();
    if (m_choosesOnPress && event->button() == Qt::LeftButton)
        choose(indexAt(event->position().toPoint()).row());
}

void PopupList::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    // A row half in view under the pointer stays where it is.
    if (index.isValid() && isChoosable(index.row()) && index.row() != highlighted())
        highlight(index.row(), false);
}

void PopupList::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Chooses the row under the pointer now, whichever row was pressed; off the rows indexAt()
    // gives row -1, which choose() drops.
    if (!m_choosesOnPress && event->button() == Qt::LeftButton)
        choose(indexAt(event->position().toPoint()).row());
}

void PopupList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click is one more press, as for any widget; the view would announce the row again.
    mousePressEvent(event);
}
