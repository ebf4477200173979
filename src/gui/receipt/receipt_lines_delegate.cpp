#include "gui/receipt/receipt_lines_delegate.h"

#include "core/base/texts.h"
#include "gui/kit/icon.h"
#include "gui/kit/number_input.h"
#include "gui/kit/theme.h"
#include "gui/receipt/receipt_lines_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kUnitGap = 8;
constexpr int kSidePadding = 8;

bool isInputColumn(int column)
{
    return column == ReceiptLinesModel::QtyColumn || column == ReceiptLinesModel::PriceColumn;
}

QString unitOf(int column)
{
    return column == ReceiptLinesModel::PriceColumn ? QStringLiteral("₽") : QString();
}

// The editor a key or focus event of an inner line edit belongs to.
NumberInput *editorOf(QObject *watched)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    return edit ? qobject_cast<NumberInput *>(edit->parentWidget()) : nullptr;
}

} // namespace

ReceiptLinesDelegate::ReceiptLinesDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{ }

QRect ReceiptLinesDelegate::inputRect(const QRect &cell)
{
    const int h = Theme::hSm;
    return { cell.left() + inputInsetX, cell.top() + (cell.height() - 1 - h) / 2,
        cell.width() - 2 * inputInsetX, h };
}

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
    painter->save();
    // The line under every row but the last, as in every table of the kit.
    if (index.row() < index.model()->rowCount(index.parent()) - 1)
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
            Theme::color(Token::Border));
    if (isInputColumn(column)) {
        // An open editor lies exactly over this frame, so the frame may stay beneath it.
        {
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF frame = QRectF(inputRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->setPen(QPen(Theme::color(Token::BorderStrong), 1));
            painter->setBrush(Theme::color(Token::Surface));
            painter->drawRoundedRect(frame, Theme::radiusSm, Theme::radiusSm);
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
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        opt.rect = option.rect.adjusted(0, 0, 0, -1);
        opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        opt.textElideMode = Qt::ElideRight;
        opt.palette.setColor(QPalette::Text, Theme::color(Token::Text));
        QStyledItemDelegate::paint(painter, opt, index);
    }
    painter->restore();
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
                Q_EMIT removeRequested(index.row());
                return true;
            }
        }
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
    NumberInput *input = editorOf(watched);
    if (!input)
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            Q_EMIT commitData(input);
            Q_EMIT closeEditor(input,
                key->key() == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                          : QAbstractItemDelegate::EditPreviousItem);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT commitData(input);
            Q_EMIT closeEditor(input, QAbstractItemDelegate::SubmitModelCache);
            Q_EMIT entered();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the box (for the scan field, another cell, a button) ends the editing; what was
        // typed is already in the model.
        QWidget *next = QApplication::focusWidget();
        if (!next || !input->isAncestorOf(next)) {
            Q_EMIT commitData(input);
            Q_EMIT closeEditor(input, QAbstractItemDelegate::NoHint);
        }
    }
    return false;
}
