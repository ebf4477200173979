/*
 * Fills a list with stock matches, paints each as one line and reports the row that is clicked.
 * setRows keeps the matches and copies their texts into item roles; the delegate paints from those
 * roles and does not touch the stock rows. Pointing and setRows both go through setHighlighted,
 * which makes the highlight the list's current row. A click is reported as a row number that
 * indexes the rows last given to setRows.
 */
#include "gui/scanning/scan_suggestions.h"

#include "core/base/formatting.h"
#include "gui/kit/theme.h"
#include "core/base/texts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Row texts kept in item roles so that assistive technology reads the whole row.
enum Role { LabelRole = Qt::UserRole + 1, AuthorRole, DetailRole };

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.rect.width(), ScanSuggestions::rowHeight };
    }

    // The detail is drawn first because its width decides what is left for the label, and the
    // author gets what the label leaves. In a row 300 wide the inner area is 280; a detail 90 wide
    // leaves 280 - (90 + 12) = 178 for label and author.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::color(Token::AccentSoft));
            p->drawRoundedRect(QRectF(r).adjusted(0, 1, 0, -1), 6, 6);
        }
        const QRect inner = r.adjusted(10, 0, -10, 0);

        const QString detail = index.data(DetailRole).toString();
        const QFont small = Theme::smallFont();
        const int detailWidth = QFontMetrics(small).horizontalAdvance(detail);
        p->setFont(small);
        p->setPen(Theme::color(Token::Muted));
        p->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, detail);

        const QRect textRect = inner.adjusted(0, 0, -(detailWidth + 12), 0);
        const QFont font = Theme::font();
        const QFontMetrics fm(font);
        const QString label = index.data(LabelRole).toString();
        const QString author = index.data(AuthorRole).toString();
        p->setFont(font);
        p->setPen(Theme::color(Token::Text));
        const QString shownLabel = fm.elidedText(label, Qt::ElideRight, textRect.width());
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shownLabel);
        // A label that had to be cut has used up the width, so the author shows only beside a
        // complete label.
        if (!author.isEmpty() && shownLabel == label) {
            const int used = fm.horizontalAdvance(label + QLatin1Char(' '));
            const QRect authorRect = textRect.adjusted(used, 0, 0, 0);
            p->setPen(Theme::color(Token::Muted));
            p->drawText(authorRect, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(author, Qt::ElideRight, authorRect.width()));
        }
        p->restore();
    }
};

} // namespace

ScanSuggestions::ScanSuggestions(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("scanSuggestions"));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setItemDelegate(new RowDelegate(this));
    setAccessibleName(texts::pos::scanHint());
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    // The delegate asks the theme for colours and fonts at each paint, so a repaint is enough.
    // Rows are painted on the viewport, hence the update goes there.
    connect(Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

QString ScanSuggestions::mainText(const StockRow &row)
{
    QString text = productLabel(row);
    if (row.author && !row.author->isEmpty())
        text += QLatin1Char(' ') + *row.author;
    return text;
}

QString ScanSuggestions::detailText(const StockRow &row)
{
    return formatQty(row.qty) + QLatin1Char(' ') + texts::units::label(row.unit) + QStringLiteral(" · ")
        + formatMoney(row.sale_price);
}

void ScanSuggestions::setRows(const QList<StockRow> &rows)
{
    m_rows = rows;
    clear();
    for (const StockRow &row : rows) {
        auto *item = new QListWidgetItem(this);
        item->setData(Qt::DisplayRole, mainText(row) + QStringLiteral(", ") + detailText(row));
        item->setData(LabelRole, productLabel(row));
        item->setData(AuthorRole, row.author.value_or(QString()));
        item->setData(DetailRole, detailText(row));
    }
    setHighlighted(rows.isEmpty() ? -1 : 0);
    // sizeHint depends on the number of rows, so the layout has to be told to ask again.
    updateGeometry();
}

void ScanSuggestions::setHighlighted(int index)
{
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

QSize ScanSuggestions::sizeHint() const
{
    // An empty list still asks for one row. Three rows give 126; eight would need 336 and are held
    // at 340 - 8 = 332, beyond which the list scrolls.
    return { 200, qMin(maxHeight - 8, qMax(1, count()) * rowHeight) };
}

// Presses other than a left press on a row keep the base behaviour. Nothing here uses the index
// after the signal, so a slot may refill the list.
void ScanSuggestions::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        event->accept();
        Q_EMIT picked(index.row());
        return;
    }
    QListWidget::mousePressEvent(event);
}

// The base handler is not called, so dragging does not select. Over blank space the last highlight
// stays.
void ScanSuggestions::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() != currentRow())
        setHighlighted(index.row());
    event->accept();
}
