#include "gui/kit/display/data_table.h"

#include "gui/kit/display/label_lines.h"
#include "gui/kit/popups/tooltip.h"
#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <numeric>

namespace {

// The widths of the flexible columns in room: each gets what it needs while the room allows, the
// first one the rest as well. When the room is short the small needs are met first and the others
// share what is left, the first with a double share; a column whose floor is above its share keeps
// its floor and the others share the rest, so the table scrolls sideways only when the floors
// themselves do not fit.
QList<int> shareRoom(const QList<int> &needs, const QList<int> &floors, int room)
{
    QList<int> widths = needs;
    const int total = std::accumulate(needs.cbegin(), needs.cend(), 0);
    if (widths.isEmpty() || total <= room) {
        if (!widths.isEmpty())
            widths[0] += room - total;
        return widths;
    }
    QList<bool> settled(needs.size(), false);
    const auto weight = [](qsizetype i) { return i == 0 ? 2 : 1; };
    int left = room;
    int weights = int(needs.size()) + 1;
    // Needs met first (each raises the others' shares), then floors kept (each lowers them).
    const auto settle = [&](const QList<int> &limits, bool within) {
        for (bool changed = true; changed;) {
            changed = false;
            for (qsizetype i = 0; i < needs.size(); ++i) {
                const int share = left * weight(i) / std::max(weights, 1);
                if (settled[i] || (within ? limits[i] > share : limits[i] <= share))
                    continue;
                settled[i] = true;
                widths[i] = limits[i];
                left -= limits[i];
                weights -= weight(i);
                changed = true;
            }
        }
    };
    settle(needs, true);
    settle(floors, false);
    qsizetype first = -1;
    for (qsizetype i = 0; i < needs.size(); ++i) {
        if (settled[i])
            continue;
        widths[i] = std::max(floors[i], left * weight(i) / std::max(weights, 1));
        if (first < 0)
            first = i;
    }
    // The pixels the shares round away go to the first column that is short.
    const int used = std::accumulate(widths.cbegin(), widths.cend(), 0);
    if (first >= 0 && used < room)
        widths[first] += room - used;
    return widths;
}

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
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_table->isNumberColumn(index.column())) {
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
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
        QStyleOptionViewItem opt(option);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        opt.rect = option.rect.adjusted(0, 0, 0, -1);
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        if (!m_table->isLabelColumn(index.column())) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        // The label is laid out here, not by the style, whose measure of the room does not match
        // what it then draws in; the text starts where the style starts the other columns' texts.
        const QString label = shownText(opt, index);
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Text));
        painter->drawText(labelRect(opt), int(opt.displayAlignment) | Qt::TextSingleLine, label);
        painter->restore();
    }

    // Where a label column's text goes: the cell less its padding and a focus frame's margin.
    static QRect labelRect(const QStyleOptionViewItem &option)
    {
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const int inset
            = DataTable::cellPadding + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return option.rect.adjusted(inset, 0, -inset, 0);
    }

    // A label column's text cut in the title to its room; any other text as it is (the style elides
    // it at its end).
    QString shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        if (!m_table->isLabelColumn(index.column()))
            return option.text;
        const QFontMetrics metrics(option.font);
        const int width = labelRect(option).width();
        QString line = labelLines(option.text, metrics, width, 1).value(0);
        // A title that gave all its room to the variant is still there: the ellipsis says so, and
        // in a room that small the variant is cut at its end.
        if (line.startsWith(QStringLiteral(" · ")))
            return metrics.elidedText(QChar(0x2026) + line, Qt::ElideRight, width);
        return line;
    }

    QString shownText(const QModelIndex &index, const QRect &rect) const
    {
        QStyleOptionViewItem opt;
        opt.initFrom(m_table->viewport());
        opt.widget = m_table;
        opt.rect = rect.adjusted(0, 0, 0, -1);
        initStyleOption(&opt, index);
        return shownText(opt, index);
    }

private:
    DataTable *m_table;
};

} // namespace

DataTable::DataTable(QWidget *parent)
    : QTableView(parent)
    , m_tipAnchor(new QWidget(viewport()))
{
    // The tooltip of a cut cell stands by an invisible anchor laid over that cell.
    m_tipAnchor->setObjectName(QStringLiteral("dataTableTipAnchor"));
    m_tipAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipAnchor->setGeometry(0, 0, 0, 0);
    m_tipAnchor->show();
    Tooltip::attach(m_tipAnchor, QString());
    m_tipDelay.setSingleShot(true);
    m_tipDelay.setInterval(Tooltip::delayMs);
    connect(&m_tipDelay, &QTimer::timeout, this, [this] { showTip(m_pendingTip); });
    setItemDelegate(new DataTableDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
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
    connect(Theme::instance(), &Theme::changed, this, &DataTable::fitColumns);
}

void DataTable::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &c : std::as_const(m_modelWatch))
        disconnect(c);
    m_modelWatch.clear();
    hideTip();
    QTableView::setModel(model);
    if (model) {
        const auto refit = [this] {
            hideTip();
            fitColumns();
        };
        m_modelWatch = { connect(model, &QAbstractItemModel::modelReset, this, refit),
            connect(model, &QAbstractItemModel::layoutChanged, this, refit),
            connect(model, &QAbstractItemModel::rowsInserted, this, refit),
            connect(model, &QAbstractItemModel::rowsRemoved, this, refit),
            connect(model, &QAbstractItemModel::dataChanged, this, &DataTable::fitColumns) };
    }
    fitColumns();
}

void DataTable::setFlexibleColumns(const QList<int> &columns)
{
    m_flexible = columns;
    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    fitColumns();
}

Tooltip *DataTable::cellTooltip() const
{
    return Tooltip::of(m_tipAnchor);
}

int DataTable::contentWidth(int column) const
{
    int width = horizontalHeader()->sectionSizeHint(column);
    if (!model())
        return width;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = std::min(model()->rowCount(rootIndex()), measuredRows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width + 1; // the delegate's measure rounds its fractions away
}

bool DataTable::isElided(const QModelIndex &index) const
{
    if (!index.isValid() || index.data(Qt::DisplayRole).toString().isEmpty())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > columnWidth(index.column());
}

void DataTable::fitColumns()
{
    if (m_flexible.isEmpty() || !model() || m_fitting)
        return;
    m_fitting = true;
    QHeaderView *header = horizontalHeader();
    const int columns = model()->columnCount(rootIndex());
    QList<int> needs(columns);
    int fixed = 0;
    for (int c = 0; c < columns; ++c) {
        needs[c] = contentWidth(c);
        if (!m_flexible.contains(c))
            fixed += needs[c];
    }
    QList<int> flexNeeds;
    QList<int> floors;
    QList<int> flexible;
    for (int c : std::as_const(m_flexible)) {
        if (c < 0 || c >= columns)
            continue;
        flexible.append(c);
        flexNeeds.append(needs[c]);
        floors.append(std::min(needs[c], std::max(flexibleMinimum, header->sectionSizeHint(c))));
    }
    const QList<int> widths = shareRoom(flexNeeds, floors, viewport()->width() - fixed);
    for (int c = 0; c < columns; ++c) {
        if (!flexible.contains(c))
            header->resizeSection(c, needs[c]);
    }
    for (qsizetype i = 0; i < flexible.size(); ++i)
        header->resizeSection(flexible[i], widths[i]);
    m_fitting = false;
}

void DataTable::setLabelColumns(const QSet<int> &columns)
{
    m_labelColumns = columns;
    viewport()->update();
}

QString DataTable::shownText(const QModelIndex &index) const
{
    // A screen may have put a delegate of its own on the table; that one paints the text as it is.
    if (const auto *delegate = dynamic_cast<const DataTableDelegate *>(itemDelegateForIndex(index)))
        return delegate->shownText(index, visualRect(index));
    return index.data(Qt::DisplayRole).toString();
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
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoverRow(index.row());
    hoverCell(index);
    QTableView::mouseMoveEvent(event);
}

void DataTable::leaveEvent(QEvent *event)
{
    setHoverRow(-1);
    hideTip();
    QTableView::leaveEvent(event);
}

void DataTable::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && currentIndex().isValid()) {
        Q_EMIT rowClicked(currentIndex().row());
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before)
        showKeyboardTip();
}

void DataTable::mousePressEvent(QMouseEvent *event)
{
    hideTip();
    QTableView::mousePressEvent(event);
}

void DataTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        showKeyboardTip();
}

void DataTable::focusOutEvent(QFocusEvent *event)
{
    hideTip();
    QTableView::focusOutEvent(event);
}

bool DataTable::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        hideTip();
    const bool handled = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        fitColumns();
    return handled;
}

void DataTable::scrollContentsBy(int dx, int dy)
{
    hideTip();
    QTableView::scrollContentsBy(dx, dy);
}

void DataTable::hoverCell(const QModelIndex &index)
{
    if (index == m_pendingTip || (index == m_tipCell && index.isValid()))
        return;
    hideTip();
    if (isElided(index)) {
        m_pendingTip = index;
        m_tipDelay.start();
    }
}

// The keyboard's row: the current cell when it is cut, else the first cut cell of its row.
void DataTable::showKeyboardTip()
{
    hideTip();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (isElided(current)) {
        showTip(current);
        return;
    }
    QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const QModelIndex cell = current.siblingAtColumn(header->logicalIndex(visual));
        if (isElided(cell)) {
            showTip(cell);
            return;
        }
    }
}

void DataTable::showTip(const QModelIndex &index)
{
    m_pendingTip = QPersistentModelIndex();
    if (!index.isValid())
        return;
    Tooltip *tip = cellTooltip();
    m_tipAnchor->setGeometry(visualRect(index).intersected(viewport()->rect()));
    m_tipCell = index;
    tip->setText(index.data(Qt::DisplayRole).toString());
    tip->showNow();
}

void DataTable::hideTip()
{
    m_tipDelay.stop();
    m_pendingTip = QPersistentModelIndex();
    m_tipCell = QPersistentModelIndex();
    if (Tooltip *tip = cellTooltip())
        tip->hideNow();
}
