/*
 * Stacks an optional icon, one wrapped muted text and later additions in a single centred column.
 */
#include "gui/kit/display/empty_state.h"

#include "gui/kit/display/icon_label.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &icon, const QString &text, int iconPx, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 48, 16, 48);
    layout->setSpacing(8);
    if (!icon.isEmpty())
        layout->addWidget(new IconLabel(icon, iconPx, Token::BorderStrong, this), 0, Qt::AlignHCenter);
    m_text = new QLabel(text, this);
    m_text->setProperty("tone", QStringLiteral("muted"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
}

void EmptyState::setText(const QString &text)
{
    m_text->setText(text);
}

QString EmptyState::text() const
{
    return m_text->text();
}

void EmptyState::addWidget(QWidget *widget)
{
    // Kept together under the text rather than spread over a tall card.
    auto *box = static_cast<QVBoxLayout *>(layout());
    // From the second call on, the last item is the stretch left by the call before. Taking it out
    // first puts the new widget directly under the previous one and leaves one stretch at the
    // bottom; takeAt() hands the item over, hence the delete.
    if (box->count() > 0 && box->itemAt(box->count() - 1)->spacerItem())
        delete box->takeAt(box->count() - 1);
    box->addWidget(widget, 0, Qt::AlignHCenter);
    box->addStretch(1);
}
