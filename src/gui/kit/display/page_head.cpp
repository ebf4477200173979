#include "gui/kit/display/page_head.h"

#include "gui/kit/display/elided_label.h"
#include "gui/kit/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>

PageHead::PageHead(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 18);
    m_row->setSpacing(Theme::gap);
    // A long title (a count's number, scope and state) ends in "…" before it pushes the page's
    // controls out of a narrow window and the page scrolls sideways.
    m_title = new ElidedLabel(this);
    m_title->setText(title);
    // Its whole width while there is room; only a shortage squeezes it.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setFont(Theme::pageTitleFont());
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_row->addWidget(m_title);
    setMinimumHeight(Theme::hMd + 18);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PageHead::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PageHead::addWidget(QWidget *widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

void PageHead::addStretch()
{
    m_row->addStretch(1);
}
