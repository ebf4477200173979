#include "gui/pos/cart_line_delegate.h"

#include "gui/kit/display/label_lines.h"
#include "gui/kit/style/theme.h"
#include "gui/pos/cart_line_row.h"
#include "gui/pos/cart_lines_model.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

// The fonts are sized in pixels and the same in both schemes: made once, not on every paint.
const QFont &labelFont()
{
    static const QFont font = Theme::font(Theme::textPx, 550);
    return font;
}

const QFont &sumFont()
{
    static const QFont font = Theme::numberFont(Theme::textPx, 600);
    return font;
}

const QFont &grossFont()
{
    static const QFont font = [] {
        QFont struck = Theme::numberFont(Theme::smallPx, 400);
        struck.setStrikeOut(true);
        return struck;
    }();
    return font;
}

// As tall as a label showing the lines would be.
int linesHeight(const QFontMetrics &metrics, qsizetype lines)
{
    if (lines <= 1)
        return metrics.boundingRect(QRect(0, 0, 10000, 2000), Qt::AlignLeft, QStringLiteral("x")).height();
    const QString text = QString(u'\n').repeated(int(lines - 1)) + u'x';
    return metrics.boundingRect(QRect(0, 0, 10000, 2000), Qt::AlignLeft, text).height();
}

} // namespace

CartLineDelegate::CartLineDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{ }

CartLineRow *CartLineDelegate::rowOf(const QModelIndex &index) const
{
    return qobject_cast<CartLineRow *>(m_view->indexWidget(index));
}

QRect CartLineDelegate::rowRect(const QModelIndex &, const QStyleOptionViewItem &option) const
{
    // A list asks for sizes with no rectangle; the row is as wide as the view shows it.
    QRect rect = option.rect;
    rect.setWidth(m_view->viewport()->width());
    return rect;
}

QStringList CartLineDelegate::labelLines(const QString &label, int width) const
{
    // Rows differ in width by their discount button, so the key holds the width.
    if (m_lines.size() > 2000)
        m_lines.clear();
    const QString key = QString::number(width) + u'|' + label;
    auto found = m_lines.find(key);
    if (found == m_lines.end())
        found = m_lines.insert(key, ::labelLines(label, QFontMetrics(labelFont()), width));
    return *found;
}

int CartLineDelegate::textBlockHeight(int labelLineCount) const
{
    return linesHeight(QFontMetrics(labelFont()), labelLineCount) + labelGap
        + linesHeight(QFontMetrics(Theme::smallFont()), 1);
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CartLineRow *row = rowOf(index);
    if (!row)
        return QSize(0, 0);
    const QRect rect = rowRect(index, option);
    const int lines = int(labelLines(index.data().toString(), row->textRect(rect).width()).size());
    const int text = textBlockHeight(lines) + 2 * CartLineRow::paddingY;
    // No width of its own: a list row is as wide as the view.
    return QSize(0, std::max(row->controlsHeight(), text));
}

void CartLineDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The controls lie over the whole row; the delegate paints into the room they leave.
    editor->setGeometry(option.rect);
}

void CartLineDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CartLineRow *row = rowOf(index);
    if (!row)
        return;
    const QRect rect = option.rect;
    painter->save();
    if (index.row() > 0)
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), Theme::color(Token::Border));

    const QRect text = row->textRect(rect);
    const QStringList lines = labelLines(index.data().toString(), text.width());
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics detailMetrics(Theme::smallFont());
    int y = text.top() + (text.height() - textBlockHeight(int(lines.size()))) / 2;
    painter->setFont(labelFont());
    painter->setPen(Theme::color(Token::Text));
    for (const QString &line : lines) {
        painter->drawText(QRect(text.left(), y, text.width(), linesHeight(labelMetrics, 1)),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += labelMetrics.lineSpacing();
    }
    y += linesHeight(labelMetrics, 1) - labelMetrics.lineSpacing() + labelGap;
    painter->setFont(Theme::smallFont());
    painter->setPen(Theme::color(Token::Muted));
    painter->drawText(QRect(text.left(), y, text.width(), linesHeight(detailMetrics, 1)),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(
            index.data(CartLinesModel::DetailRole).toString(), Qt::ElideRight, text.width()));

    const QRect sum = row->sumRect(rect);
    const QString gross = index.data(CartLinesModel::GrossRole).toString();
    const QFontMetrics sumMetrics(sumFont());
    const QFontMetrics grossMetrics(grossFont());
    const int block = linesHeight(sumMetrics, 1) + (gross.isEmpty() ? 0 : linesHeight(grossMetrics, 1));
    int sumY = sum.top() + (sum.height() - block) / 2;
    painter->setFont(sumFont());
    painter->setPen(Theme::color(Token::Text));
    painter->drawText(QRect(sum.left(), sumY, sum.width(), linesHeight(sumMetrics, 1)),
        Qt::AlignRight | Qt::AlignVCenter, index.data(CartLinesModel::SumRole).toString());
    if (!gross.isEmpty()) {
        sumY += linesHeight(sumMetrics, 1);
        painter->setFont(grossFont());
        painter->setPen(Theme::color(Token::Muted));
        painter->drawText(QRect(sum.left(), sumY, sum.width(), linesHeight(grossMetrics, 1)),
            Qt::AlignRight | Qt::AlignVCenter, gross);
    }
    painter->restore();
}
