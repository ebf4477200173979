/*
 * Measures and paints one popup row from the model's roles. contentWidth() adds up the same
 * pieces, gaps and fonts that paint() places, so a change to one has to be made in the other, or
 * text gets elided in a list sized to its content. sizeHint() adds the separator's height to a
 * row, and paint() takes it off again before drawing the rest.
 */
#include "gui/kit/popups/popup_item_delegate.h"

#include "gui/kit/popups/popup_list_model.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QPainter>

namespace {
constexpr int kPad = 10; // inner spacing at both ends of a row
constexpr int kIcon = 16;
constexpr int kIconGap = 8; // between icon and text, and between text and check mark
constexpr int kDetailGap = 12; // between the text and the detail at the end
constexpr int kSeparator = 9; // the line above a row set off from the ones before, with room around it
constexpr qreal kRadius = 6;

bool separated(const QModelIndex &index)
{
    return index.data(PopupListModel::SeparatorAboveRole).toBool();
}
} // namespace

PopupItemDelegate::PopupItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

// A 100 px text with an icon and a check mark needs 10 + 100 + 10 + 24 + 24 = 168 px; paint() in a
// row that wide leaves exactly 100 px for the text, from 34 to 134.
int PopupItemDelegate::contentWidth(const QModelIndex &index) const
{
    const QFontMetrics fm(Theme::font());
    int w = kPad + fm.horizontalAdvance(index.data().toString()) + kPad;
    if (!index.data(PopupListModel::IconNameRole).toString().isEmpty())
        w += kIcon + kIconGap;
    if (const QString secondary = index.data(PopupListModel::SecondaryTextRole).toString();
        !secondary.isEmpty())
        w += fm.horizontalAdvance(QLatin1Char(' ') + secondary);
    if (const QString detail = index.data(PopupListModel::DetailTextRole).toString(); !detail.isEmpty())
        w += kDetailGap + QFontMetrics(Theme::smallFont()).horizontalAdvance(detail);
    // Valid means checkable, not checked: the mark's room is counted for an unchecked row too, so
    // checking it does not change the width.
    if (index.data(Qt::CheckStateRole).isValid())
        w += kIconGap + kIcon;
    return w;
}

QSize PopupItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return { 0, m_rowHeight + (separated(index) ? kSeparator : 0) };
}

void PopupItemDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRect r = option.rect;
    if (separated(index)) {
        // With 9 px the line sits at offset 4, leaving 4 px above and 4 px below it.
        p->fillRect(QRect(r.left(), r.top() + kSeparator - kSeparator / 2 - 1, r.width(), 1),
            Theme::color(Token::Border));
        r.setTop(r.top() + kSeparator);
    }
    const bool enabled = option.state & QStyle::State_Enabled;
    // Set after the separator is drawn, so a disabled row fades but its line keeps full strength.
    p->setOpacity(enabled ? 1.0 : 0.45);
    if (enabled && (option.state & QStyle::State_Selected)) {
        p->setPen(Qt::NoPen);
        p->setBrush(Theme::color(Token::AccentSoft));
        p->drawRoundedRect(QRectF(r), kRadius, kRadius);
    }

    const QColor tone = Theme::color(Token(index.data(PopupListModel::ToneRole).toInt()));
    int left = r.left() + kPad;
    // One past the last pixel, unlike QRect::right(), so right - left is a width.
    int right = r.left() + r.width() - kPad;
    if (const QString icon = index.data(PopupListModel::IconNameRole).toString(); !icon.isEmpty()) {
        Icon::paint(*p, QRectF(left, r.top(), kIcon, r.height()), icon, kIcon, tone);
        left += kIcon + kIconGap;
    }
    if (const QVariant check = index.data(Qt::CheckStateRole); check.isValid()) {
        if (check.toInt() == Qt::Checked)
            Icon::paint(*p, QRectF(right - kIcon, r.top(), kIcon, r.height()), QStringLiteral("check"), kIcon,
                Theme::color(Token::Accent));
        right -= kIcon + kIconGap;
    }
    if (const QString detail = index.data(PopupListModel::DetailTextRole).toString(); !detail.isEmpty()) {
        const QFont small = Theme::smallFont();
        p->setFont(small);
        p->setPen(Theme::color(Token::Muted));
        p->drawText(
            QRect(left, r.top(), right - left, r.height()), Qt::AlignRight | Qt::AlignVCenter, detail);
        // The text gets what is left, so a long text is elided before it can run into the detail.
        right -= QFontMetrics(small).horizontalAdvance(detail) + kDetailGap;
    }

    const QFont font = Theme::font();
    const QFontMetrics fm(font);
    // A row too narrow for its fixed parts gives a negative rest; the text rectangle stops at zero
    // width.
    const QRect textRect(left, r.top(), qMax(0, right - left), r.height());
    const QString text = index.data().toString();
    const QString shown = fm.elidedText(text, Qt::ElideRight, textRect.width());
    p->setFont(font);
    p->setPen(tone);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The secondary text only follows a text that fits whole.
    const QString secondary = index.data(PopupListModel::SecondaryTextRole).toString();
    if (!secondary.isEmpty() && shown == text) {
        const QRect rest = textRect.adjusted(fm.horizontalAdvance(text + QLatin1Char(' ')), 0, 0, 0);
        p->setPen(Theme::color(Token::Muted));
        p->drawText(
            rest, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(secondary, Qt::ElideRight, rest.width()));
    }
    p->restore();
}
