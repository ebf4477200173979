/*
 * Stacks a title, a body column and a row of actions in the overlay's panel. The title is hidden
 * while empty and the row until it gets its first button. panelGeometry() takes the height from
 * the layout, so added content counts at the next relayout.
 */
#include "gui/kit/popups/modal.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Modal::Modal(QWidget *owner, const QString &title)
    : Overlay(owner)
{
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(Theme::gap);
    m_title = new QLabel(panel());
    m_title->setFont(Theme::sectionTitleFont());
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(m_title);
    m_body = new QWidget(panel());
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(Theme::gap);
    layout->addWidget(m_body);
    m_actions = new QWidget(panel());
    m_actionsLayout = new QHBoxLayout(m_actions);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(8);
    // Takes up the spare width, so buttons added after it sit at the right in the order they were
    // added.
    m_actionsLayout->addStretch(1);
    m_actions->hide();
    layout->addWidget(m_actions);
    setTitle(title);
}

void Modal::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    panel()->setAccessibleName(title);
}

QString Modal::title() const
{
    return m_title->text();
}

void Modal::addBodyWidget(QWidget *widget)
{
    m_bodyLayout->addWidget(widget);
}

// Each call appends another label; earlier text stays.
QLabel *Modal::setBodyText(const QString &text)
{
    auto *label = new QLabel(text, m_body);
    label->setWordWrap(true);
    m_bodyLayout->addWidget(label);
    return label;
}

void Modal::addAction(QAbstractButton *button)
{
    m_actionsLayout->addWidget(button);
    m_actions->show();
}

QRect Modal::panelGeometry() const
{
    const QRect area = rect();
    const int w = qMin(420, int(area.width() * 0.92));
    QLayout *layout = panel()->layout();
    // Wrapped text grows taller as the panel narrows, so the height is asked for at the chosen
    // width.
    int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    h = qMin(h, area.height() - 32);
    // QRect::center() rounds down, hence the + 1: in a window 1000 wide, 499 - 210 + 1 = 290
    // leaves 290 px on both sides of a 420 px panel.
    return { area.center().x() - w / 2 + 1, area.center().y() - h / 2 + 1, w, h };
}
