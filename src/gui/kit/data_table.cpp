/*
 * Sets up a row-based table view whose delegate paints hover, selection and row lines itself. The
 * delegate asks the table for number columns, clickability and the hovered row while painting, so
 * a change to one of them shows once the viewport is repainted. Mouse movement feeds the hovered
 * row; on a clickable table a click or Enter ends in rowClicked with the view's row number.
 */
#include "gui/kit/data_table.h"

#include "gui/kit/theme.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Rows are painted whole: the hover and selection fill span every cell, and the line under the row
// stops at the last row.
class DataTableDelegate : public QStyledItemDelegate {
public:
    explicit DataTableDelegate(DataTable *table)
        : QStyledItemDelegate(table)
        , m_table(table)
    { }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so it has to come before the overrides
        // below. A number column is right-aligned whatever the model says; other columns fall back
        // to left only when the model gives no alignment.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_table->isNumberColumn(index.column())) {
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            // pixelSize() is -1 for a font set in points, and the theme's text size then stands
            // in.
            option->font
                = Theme::numberFont(option->font.pixelSize() > 0 ? option->font.pixelSize() : Theme::textPx,
                    option->font.weight());
            option->features &= ~QStyleOptionViewItem::WrapText;
            option->textElideMode = Qt::ElideNone;
        } else if (!index.data(Qt::TextAlignmentRole).isValid()) {
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = m_table->isClickable() && index.row() == m_table->hoveredRow();
        if (selected)
            painter->fillRect(option.rect, Theme::color(Token::AccentSoft));
        else if (hovered)
            painter->fillRect(option.rect, Theme::color(Token::Surface2));
        if (index.row() < index.model()->rowCount(index.parent()) - 1)
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                Theme::color(Token::Border));
        // With these flags cleared the style adds no selection, hover or focus drawing of its own
        // over the fills above. The shorter rect keeps the cell's content off the row line. The
        // base paint calls initStyleOption, which is how the alignment and number font reach the
        // cell.
        QStyleOptionViewItem opt(option);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        opt.rect = option.rect.adjusted(0, 0, 0, -1);
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    DataTable *m_table;
};

} // namespace

DataTable::DataTable(QWidget *parent)
    : QTableView(parent)
{
    setItemDelegate(new DataTableDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setFixedHeight(headerHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setFont(Theme::font(Theme::smallPx, 500));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_clickable && index.isValid())
            Q_EMIT rowClicked(index.row());
    });
    connect(Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

void DataTable::setNumberColumns(const QSet<int> &columns)
{
    m_numberColumns = columns;
    viewport()->update();
}

void DataTable::setClickable(bool clickable)
{
    m_clickable = clickable;
    setProperty("clickable", clickable);
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void DataTable::fitHeightToRows()
{
    // The count is taken at the time of the call, so the height has to be fitted again after rows
    // are added or removed. Without a model the height is the header plus 2.
    const int rows = model() ? model()->rowCount() : 0;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(headerHeight + rows * rowHeight + 2);
}

void DataTable::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    m_hoverRow = row;
    viewport()->update();
}

void DataTable::mouseMoveEvent(QMouseEvent *event)
{
    // Below the last row indexAt gives an invalid index, whose row is -1, and that clears the
    // hover.
    setHoverRow(indexAt(event->position().toPoint()).row());
    QTableView::mouseMoveEvent(event);
}

void DataTable::leaveEvent(QEvent *event)
{
    setHoverRow(-1);
    QTableView::leaveEvent(event);
}

void DataTable::keyPressEvent(QKeyEvent *event)
{
    // Returning here keeps the key from the base class, so its own handling of Enter does not run
    // as well.
    if (m_clickable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && currentIndex().isValid()) {
        Q_EMIT rowClicked(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(event);
}
