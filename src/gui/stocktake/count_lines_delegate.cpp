/*
 * Draws the cells of the count table and runs the line box in which a counted figure is typed.
 * Painting asks the model for the text, the tone and the variant of each cell, and the table for
 * the hovered row. An edit passes through createEditor, setEditorData and setModelData in that
 * order, and the text the box opened with is kept on the box itself, because the delegate's
 * methods are const and share no editing state.
 */
#include "gui/stocktake/count_lines_delegate.h"

#include "gui/kit/display/data_table.h"
#include "gui/kit/style/theme.h"
#include "gui/stocktake/count_lines_model.h"

#include <QLineEdit>
#include <QPainter>

CountLinesDelegate::CountLinesDelegate(DataTable *table)
    : QStyledItemDelegate(table)
    , m_table(table)
{ }

void CountLinesDelegate::paint(
    QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared with the cells drawn after this one, so the font and pen set below are
    // undone by restore at the end.
    p->save();
    const QRect r = option.rect;
    // One background at most, the first that fits: the row just counted wins over the selection,
    // and the selection over hovering. The test against 0 keeps "none" from matching a cell that
    // gives no variant.
    if (m_recentVariant != 0 && index.data(CountLinesModel::VariantRole).toLongLong() == m_recentVariant)
        p->fillRect(r, Theme::color(Token::AccentSoft));
    else if (option.state & QStyle::State_Selected)
        p->fillRect(r, Theme::color(Token::Hover));
    else if (m_table->isClickable() && index.row() == m_table->hoveredRow())
        p->fillRect(r, Theme::color(Token::Surface2));
    // A line one pixel high on the cell's last pixel row, left out under the last row of the
    // table.
    if (index.row() < index.model()->rowCount(index.parent()) - 1)
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::color(Token::Border));

    // A figure column 110 wide leaves 86 for its text, 12 being taken on each side; the last pixel
    // row is kept free for the border.
    const QRect content = r.adjusted(padding, 0, -padding, -1);
    const QString text = index.data().toString();
    switch (index.column()) {
    case CountLinesModel::Product: {
        p->setFont(Theme::font());
        p->setPen(Theme::color(Token::Text));
        p->drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(Theme::font()).elidedText(text, Qt::ElideRight, content.width()));
        break;
    }
    case CountLinesModel::Barcode:
        p->setFont(Theme::numberFont());
        p->setPen(Theme::color(Token::Muted));
        p->drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    default: {
        const int tone = index.data(CountLinesModel::ToneRole).toInt();
        Token colour = Token::Text;
        if (index.column() == CountLinesModel::Difference)
            colour = tone < 0 ? Token::Danger : (tone > 0 ? Token::Accent : Token::Muted);
        const bool counted = index.column() == CountLinesModel::Counted;
        p->setFont(Theme::numberFont(Theme::textPx, counted ? 600 : 400));
        p->setPen(Theme::color(colour));
        p->drawText(content, Qt::AlignRight | Qt::AlignVCenter, text);
        break;
    }
    }
    p->restore();
}

QWidget *CountLinesDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("countQtyEditor"));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setFont(Theme::numberFont());
    return editor;
}

void CountLinesDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = static_cast<QLineEdit *>(editor);
    line->setText(index.data(Qt::EditRole).toString());
    // Remembered as the box shows it, so that setModelData can tell an untouched box from an
    // edited one.
    line->setProperty("shownText", line->text());
    line->selectAll();
}

void CountLinesDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // A box left as it was opened says nothing: it closes when a scan takes the focus to the scan
    // field, and its old figure must not undo the scan that just counted.
    auto *line = static_cast<QLineEdit *>(editor);
    if (line->text() == line->property("shownText").toString())
        return;
    // The text goes on unparsed. The row does not change here: the model passes the text on as a
    // signal.
    model->setData(index, line->text(), Qt::EditRole);
}
