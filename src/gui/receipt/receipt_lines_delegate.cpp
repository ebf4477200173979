/*
 * Paints each cell of the delivery table by hand and puts a real NumberInput over a quantity or
 * price cell while it is being edited. paint and updateEditorGeometry both place the box with
 * inputRect, so the editor covers the painted frame exactly. Each edit runs from the editor's
 * textEdited through commitData and setModelData into the model, and what the model reports back
 * returns through setEditorData. Keys and focus changes reach eventFilter from the line edit
 * inside the editor, and it commits before it closes. The remove cell has no editor; editorEvent
 * turns clicks and keys on it into removeRequested.
 */
#include "gui/receipt/receipt_lines_delegate.h"

#include "core/base/texts.h"
#include "gui/kit/display/label_lines.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"
#include "gui/receipt/receipt_lines_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kUnitGap = 8;
constexpr int kSidePadding = 8;
constexpr int kTitlePadding = 12;

bool isInputColumn(int column)
{
    return column == ReceiptLinesModel::QtyColumn || column == ReceiptLinesModel::PriceColumn;
}

QString unitOf(int column)
{
    return column == ReceiptLinesModel::PriceColumn ? QStringLiteral("₽") : QString();
}

// The frame of a number box, drawn once per size, scheme and pixel ratio: a table of hundreds of
// lines repaints a dozen of them on every scan, and stroking rounded rectangles is the dearest part.
QPixmap inputFrame(QSize size, qreal dpr)
{
    // One cache serves every delegate in the process. It is unguarded, which holds because widgets
    // are painted on the GUI thread only.
    static QHash<QString, QPixmap> cache;
    const QColor edge = Theme::color(Token::BorderStrong);
    const QColor fill = Theme::color(Token::Surface);
    const QString key = QStringLiteral("%1x%2@%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(edge.rgba())
                            .arg(fill.rgba());
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    // The pixmap is sized in device pixels but drawn in logical ones: a 100 by 28 box at ratio 1.5
    // gets 150 by 42 pixels, and the ratio set on it lets the code below keep using 100 by 28.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the stroke on whole
    // pixels and keeps it from being clipped at the edge.
    p.drawRoundedRect(
        QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radiusSm, Theme::radiusSm);
    // Painting has to end before the pixmap is copied into the cache, since copying one with an
    // active painter forces a deep copy.
    p.end();
    // Two schemes and two or three widths: the cache stays tiny.
    if (cache.size() > 32)
        cache.clear();
    cache.insert(key, pixmap);
    return pixmap;
}

// The editor a key or focus event of an inner line edit belongs to.
NumberInput *editorOf(QObject *watched)
{
    // Relies on the line edit being a direct child of its NumberInput; for anything else the
    // result is null, and eventFilter takes that as "not an inner box".
    auto *edit = qobject_cast<QLineEdit *>(watched);
    return edit ? qobject_cast<NumberInput *>(edit->parentWidget()) : nullptr;
}

} // namespace

ReceiptLinesDelegate::ReceiptLinesDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{ }

// The row's bottom pixel belongs to the separator, hence the 1 taken off before centring. With a
// box height of 28, a 45-pixel row leaves (45 - 1 - 28) / 2 = 8 pixels above the box.
QRect ReceiptLinesDelegate::inputRect(const QRect &cell)
{
    const int h = Theme::hSm;
    return { cell.left() + inputInsetX, cell.top() + (cell.height() - 1 - h) / 2,
        cell.width() - 2 * inputInsetX, h };
}

// Used both to draw the cross and to test clicks in editorEvent, so the clickable area is the
// drawn one.
QRect ReceiptLinesDelegate::removeRect(const QRect &cell)
{
    const int side = Theme::hSm;
    return { cell.left() + (cell.width() - side) / 2, cell.top() + (cell.height() - 1 - side) / 2, side,
        side };
}

void ReceiptLinesDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int column = index.column();
    // The view hands the same painter to cell after cell, so pen, font, brush and hints are put
    // back at the end.
    painter->save();
    // The line under every row but the last, as in every table of the kit.
    if (index.row() < index.model()->rowCount(index.parent()) - 1)
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
            Theme::color(Token::Border));
    if (isInputColumn(column)) {
        // An open editor lies exactly over this frame, so the frame may stay beneath it.
        {
            const QRect frame = inputRect(option.rect);
            painter->drawPixmap(
                frame.topLeft(), inputFrame(frame.size(), painter->device()->devicePixelRatioF()));
            QRect inner = inputRect(option.rect).adjusted(kSidePadding, 0, -kSidePadding, 0);
            const QString unit = unitOf(column);
            if (!unit.isEmpty()) {
                const QFont unitFont = Theme::font(13);
                const int unitWidth = QFontMetrics(unitFont).horizontalAdvance(unit);
                painter->setFont(unitFont);
                painter->setPen(Theme::color(Token::Muted));
                painter->drawText(
                    QRect(inner.right() - unitWidth + 1, inner.top(), unitWidth, inner.height()),
                    Qt::AlignRight | Qt::AlignVCenter, unit);
                // The figure stops short of the unit: a sign 9 pixels wide moves its right edge 9
                // + 8 = 17 pixels to the left. The quantity column has no unit and keeps the full
                // width.
                inner.setRight(inner.right() - unitWidth - kUnitGap);
            }
            painter->setFont(Theme::numberFont(Theme::textPx));
            painter->setPen(Theme::color(Token::Text));
            const QString text = index.data(Qt::DisplayRole).toString();
            painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
                QFontMetrics(painter->font()).elidedText(text, Qt::ElideLeft, inner.width()));
        }
    } else if (column == ReceiptLinesModel::RemoveColumn) {
        const QRect button = removeRect(option.rect);
        // The mouse-over state covers the whole cell, so the cursor position is checked as well to
        // light up only the button's square.
        const bool hovered = (option.state & QStyle::State_MouseOver)
            && button.contains(m_view->viewport()->mapFromGlobal(QCursor::pos()));
        if (hovered) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::color(Token::Hover));
            painter->drawRoundedRect(button, Theme::radiusSm, Theme::radiusSm);
        }
        Icon::paint(*painter, button, QStringLiteral("x"), 16, Theme::color(Token::Muted));
    } else {
        // The last pixel is left out so that the title is centred above the separator, like the
        // boxes beside it.
        const QRect text = option.rect.adjusted(kTitlePadding, 0, -kTitlePadding, -1);
        painter->setFont(Theme::font(Theme::textPx));
        painter->setPen(Theme::color(Token::Text));
        const QStaticText &title
            = titleText(index.data(Qt::DisplayRole).toString(), text.width(), painter->font());
        painter->drawStaticText(
            QPointF(text.left(), text.top() + (text.height() - title.size().height()) / 2), title);
    }
    painter->restore();
}

// The returned reference points into the hash and holds only until the next call, which may insert
// or clear; paint uses it at once. The key is the title alone, so the font must be the same on
// every call.
const QStaticText &ReceiptLinesDelegate::titleText(const QString &title, int width, const QFont &font) const
{
    // Shaping a title and cutting it to the column is most of what a row costs to paint; the cut
    // text is kept until the column's width changes. A long title takes a second line, and the
    // variant is never the part cut.
    if (width != m_titleWidth || m_titles.size() > 2000) {
        m_titles.clear();
        m_titleWidth = width;
    }
    auto found = m_titles.find(title);
    if (found == m_titles.end()) {
        // The line separators keep the breaks labelLines chose. Plain text format shows a title
        // containing markup characters literally, and the extra pixel of width gives a line that
        // just fits room not to wrap again.
        QStaticText text(titleLines(title, width, font).join(QChar::LineSeparator));
        text.setTextFormat(Qt::PlainText);
        text.setTextWidth(width + 1);
        // Lays the text out now with the font it will be painted in, because paint needs its
        // height for centring before drawing it.
        text.prepare(QTransform(), font);
        found = m_titles.insert(title, text);
    }
    return *found;
}

QStringList ReceiptLinesDelegate::titleLines(const QString &title, int width, const QFont &font)
{
    return labelLines(title, QFontMetrics(font), width);
}

QWidget *ReceiptLinesDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!isInputColumn(index.column()))
        return nullptr;
    auto *input = new NumberInput(unitOf(index.column()), parent);
    input->setSize(ControlSize::Sm);
    input->setObjectName(index.column() == ReceiptLinesModel::QtyColumn ? QStringLiteral("lineQty")
                                                                        : QStringLiteral("linePrice"));
    const QString name = index.column() == ReceiptLinesModel::QtyColumn ? texts::common::qty()
                                                                        : texts::product::purchasePrice();
    input->setAccessibleName(name);
    input->lineEdit()->setAccessibleName(name);
    // Keys and the focus land on the inner box, not on the editor the view knows.
    input->lineEdit()->installEventFilter(const_cast<ReceiptLinesDelegate *>(this));
    auto *self = const_cast<ReceiptLinesDelegate *>(this);
    // commitData makes the view call setModelData, so the model holds the text while the editor
    // stays open. The const_cast is needed because createEditor is const and emitting a signal is
    // not.
    connect(input, &TextInput::textEdited, self, [self, input] { Q_EMIT self->commitData(input); });
    return input;
}

void ReceiptLinesDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *input = qobject_cast<NumberInput *>(editor);
    if (!input)
        return;
    // The model echoes every keystroke back; rewriting the same text would move the cursor.
    const QString text = index.data(Qt::EditRole).toString();
    if (input->text() != text)
        input->setText(text);
}

void ReceiptLinesDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The text goes over unparsed, so half-typed input such as "1," survives in the model; the
    // numbers are read there.
    if (auto *input = qobject_cast<NumberInput *>(editor))
        model->setData(index, input->text(), Qt::EditRole);
}

void ReceiptLinesDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(inputRect(option.rect));
}

bool ReceiptLinesDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() == ReceiptLinesModel::RemoveColumn) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton
                && removeRect(option.rect).contains(mouse->position().toPoint())) {
                // The receiver may remove the row during this signal, so index must not be used
                // afterwards; the code returns straight away.
                Q_EMIT removeRequested(index.row());
                return true;
            }
        }
        // Moving within the cell can enter or leave the button without changing the cell's
        // mouse-over state, so the cell is repainted on each move for paint to look at the cursor
        // again.
        if (event->type() == QEvent::MouseMove)
            m_view->viewport()->update(option.rect);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                Q_EMIT removeRequested(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ReceiptLinesDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The view also installs this filter on the editor itself; events that come from there go to
    // the base class.
    NumberInput *input = editorOf(watched);
    if (!input)
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The commit must come first, as closing lets the view dispose of the editor whose
            // text is still to be read. The hint then has the view open the next or previous
            // editable cell, and returning true keeps Tab from also moving the focus by itself.
            Q_EMIT commitData(input);
            Q_EMIT closeEditor(input,
                key->key() == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                          : QAbstractItemDelegate::EditPreviousItem);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT commitData(input);
            Q_EMIT closeEditor(input, QAbstractItemDelegate::SubmitModelCache);
            // Comes after the close, so a receiver that moves the focus does so with the editing
            // already ended.
            Q_EMIT entered();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the box (for the scan field, another cell, a button) ends the editing; what was
        // typed is already in the model.
        QWidget *next = QApplication::focusWidget();
        // Focus that moves to something inside the same editor keeps it open. With no focus widget
        // at all the editor closes too.
        if (!next || !input->isAncestorOf(next)) {
            Q_EMIT commitData(input);
            Q_EMIT closeEditor(input, QAbstractItemDelegate::NoHint);
        }
    }
    return false;
}
