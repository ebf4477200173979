/*
 * Paints the cells of the stock table and measures their width, taking text, level, category and
 * tint from the model's roles and the hovered row from the table. paint lays down the row's fill
 * and separator first, then draws the column's content inside the padding. For the quantity,
 * markRect, sizeHint and paint pick the font weight from the same level, so the measured and drawn
 * text agree.
 */
#include "gui/catalogue/stock_table_delegate.h"

#include "gui/catalogue/stock_table_model.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/qty_mark.h"
#include "gui/kit/style/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kDot = 6;
constexpr int kDotGap = 6;

QtyMark::Level levelOf(const QModelIndex &index)
{
    return QtyMark::Level(index.data(StockTableModel::LevelRole).toInt());
}
} // namespace

StockTableDelegate::StockTableDelegate(DataTable *table)
    : QStyledItemDelegate(table)
    , m_table(table)
{ }

QRect StockTableDelegate::markRect(const QRect &cell, const QModelIndex &index)
{
    const QtyMark::Level level = levelOf(index);
    const QFontMetrics fm(Theme::numberFont(Theme::textPx, QtyMark::weightFor(level)));
    int w = fm.horizontalAdvance(index.data().toString());
    if (level != QtyMark::Level::Normal)
        w += kDot + kDotGap;
    // The mark ends at the right padding and grows leftwards. QRect::right() is the last pixel
    // inside, hence the + 1 below: a cell spanning x 0 to 99 with a 40 px mark gives right 87 and
    // left 48, so the mark covers 48 to 87.
    const int right = cell.right() - padding;
    return QRect(right - w + 1, cell.center().y() - fm.height() / 2, w, fm.height());
}

QSize StockTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics fm(index.column() == StockTableModel::Qty
            ? Theme::numberFont(Theme::textPx, QtyMark::weightFor(levelOf(index)))
            : Theme::font());
    // Room for the dot is reserved in every column and at every level, whether or not a dot is
    // drawn. The category line is not measured; paint elides it when it is wider than the cell.
    s.setWidth(fm.horizontalAdvance(index.data().toString()) + 2 * padding + kDot + kDotGap);
    return s;
}

void StockTableDelegate::paint(
    QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    const QRect r = option.rect;
    const bool highlighted = index.data(StockTableModel::HighlightRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = m_table->isClickable() && index.row() == m_table->hoveredRow();
    // The first match wins, so the open product's tint hides the selection and hover fills on the
    // same row.
    if (highlighted)
        p->fillRect(r, Theme::color(Token::AccentSoft));
    else if (selected)
        p->fillRect(r, Theme::color(Token::Hover));
    else if (hovered)
        p->fillRect(r, Theme::color(Token::Surface2));
    if (index.row() < index.model()->rowCount(index.parent()) - 1)
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::color(Token::Border));

    const QRect content = r.adjusted(padding, 0, -padding, -1);
    const QString text = index.data().toString();
    p->setRenderHint(QPainter::Antialiasing);
    switch (index.column()) {
    case StockTableModel::Title: {
        const QVariant category = index.data(StockTableModel::CategoryRole);
        const QFont main = Theme::font();
        const QFontMetrics fm(main);
        p->setFont(main);
        p->setPen(Theme::color(Token::Text));
        if (!category.isValid()) {
            p->drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(text, Qt::ElideRight, content.width()));
            break;
        }
        const QFont small = Theme::smallFont();
        const QFontMetrics sm(small);
        const int total = fm.height() + 2 + sm.height();
        // Centres the two lines as one block: with heights 17 and 14 the block is 33 px, so in a
        // 47 px content area it starts 7 px down.
        const int top = content.top() + (content.height() - total) / 2;
        p->drawText(QRect(content.left(), top, content.width(), fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, content.width()));
        p->setFont(small);
        p->setPen(Theme::color(Token::Muted));
        p->drawText(QRect(content.left(), top + fm.height() + 2, content.width(), sm.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            sm.elidedText(category.toString(), Qt::ElideRight, content.width()));
        break;
    }
    case StockTableModel::Author: {
        const QFont f = Theme::font();
        p->setFont(f);
        p->setPen(Theme::color(index.data(StockTableModel::MutedRole).toBool() ? Token::Muted : Token::Text));
        p->drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(f).elidedText(text, Qt::ElideRight, content.width()));
        break;
    }
    case StockTableModel::Price:
        p->setFont(Theme::numberFont());
        p->setPen(Theme::color(Token::Text));
        p->drawText(content, Qt::AlignRight | Qt::AlignVCenter, text);
        break;
    case StockTableModel::Qty: {
        const QtyMark::Level level = levelOf(index);
        const QColor colour = Theme::color(QtyMark::tokenFor(level));
        const QRect mark = markRect(r, index);
        int x = mark.left();
        if (level != QtyMark::Level::Normal) {
            p->setPen(Qt::NoPen);
            p->setBrush(colour);
            // Adding 0.5 aims at the middle of the pixel row: for centre row 20 the dot runs from
            // 17.5 to 23.5.
            p->drawEllipse(QRectF(x, mark.center().y() + 0.5 - kDot / 2.0, kDot, kDot));
            x += kDot + kDotGap;
            // The mark is a stop of the keyboard: show where it is.
            const bool focused = (option.state & QStyle::State_HasFocus) && m_table->hasFocus();
            if (focused) {
                // The brush still holds the dot's colour, which would fill the ring and cover the
                // dot.
                p->setBrush(Qt::NoBrush);
                p->setPen(QPen(Theme::color(Token::Accent), 2));
                p->drawRoundedRect(QRectF(mark).adjusted(-5, -3, 5, 3), 6, 6);
            }
        }
        p->setFont(Theme::numberFont(Theme::textPx, QtyMark::weightFor(level)));
        p->setPen(colour);
        // x has moved past the dot when there is one, so the width is what remains of the mark:
        // for 48 to 87 with a dot, x is 60 and 28 px are left.
        p->drawText(
            QRect(x, r.top(), mark.right() - x + 1, r.height() - 1), Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    }
    default:
        break;
    }
    p->restore();
}
