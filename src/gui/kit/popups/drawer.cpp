#include "gui/kit/popups/drawer.h"

#include "core/base/texts.h"
#include "gui/kit/display/elided_label.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/window_insets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Under a title bar drawn over the content the head starts lower, clear of the window buttons.
int g_headTopInset = kDrawerHeadTopInset;

// The footer row, with its line above.
class DrawerFooter : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), Theme::color(Token::Border));
    }
};

} // namespace

void Drawer::setHeadTopInset(int px)
{
    g_headTopInset = px;
}

Drawer::Drawer(QWidget *owner, const QString &title, bool wide)
    : Overlay(owner)
    , m_wide(wide)
{
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *head = new QWidget(panel());
    auto *headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(18, g_headTopInset, 12, 4);
    headLayout->setSpacing(8);
    // A long product name ends in "…" inside the head, with the whole name on hover, rather than
    // being cut mid-word at the panel's edge.
    m_title = new ElidedLabel(head);
    m_title->setObjectName(QStringLiteral("drawerTitle"));
    QFont titleFont = Theme::font(17, 650);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 99);
    m_title->setFont(titleFont);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    headLayout->addWidget(m_title, 1);
    m_close = new Button(Button::Variant::Ghost, QString(), head);
    m_close->setIconName(QStringLiteral("x"), 18);
    m_close->setIconOnly(true);
    m_close->setAccessibleName(texts::common::close());
    m_close->setObjectName(QStringLiteral("drawerClose"));
    connect(m_close, &QPushButton::clicked, this, &Overlay::closeRequested);
    headLayout->addWidget(m_close, 0, Qt::AlignTop);
    layout->addWidget(head);

    m_scroll = new QScrollArea(panel());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget;
    // The body is as wide as the panel, whatever its contents would like: a long line wraps or is cut
    // inside the panel instead of pushing the right half of the body out of sight.
    m_body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(18, 18, 18, 18);
    m_bodyLayout->setSpacing(14);
    m_bodyLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll, 1);

    m_footer = new DrawerFooter(panel());
    // Notes (a save error) above the row of buttons, so that they are in sight however long the body is.
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(18, 13, 18, 12);
    m_footerColumn->setSpacing(8);
    m_footerLayout = new QHBoxLayout;
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    m_footerLayout->setSpacing(8);
    m_footerColumn->addLayout(m_footerLayout);
    m_footer->hide();
    layout->addWidget(m_footer);
    setTitle(title);
}

void Drawer::setTitle(const QString &title)
{
    m_title->setText(title);
    panel()->setAccessibleName(title);
}

QString Drawer::title() const
{
    return m_title->text();
}

void Drawer::setWide(bool wide)
{
    m_wide = wide;
    relayout();
}

void Drawer::addBodyWidget(QWidget *widget)
{
    m_bodyLayout->addWidget(widget);
}

void Drawer::addFooterNote(QWidget *widget)
{
    m_footerColumn->insertWidget(m_footerColumn->count() - 1, widget);
}

void Drawer::showInBody(QWidget *widget)
{
    // A section just opened has not laid out yet: where the widget will be is known after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_scroll->ensureWidgetVisible(widget, 18, 18);
}

void Drawer::addFooterWidget(QWidget *widget, int stretch)
{
    m_footerLayout->addWidget(widget, stretch);
    m_footer->show();
}

QRect Drawer::panelGeometry() const
{
    const QRect area = rect();
    const int w = qMin(m_wide ? 640 : 460, int(area.width() * 0.92));
    return { area.right() - w + 1, 0, w, area.height() };
}

QPoint Drawer::enterOffset(qreal progress) const
{
    return { qRound(24 * (1.0 - progress)), 0 };
}

void Drawer::paintPanel(QPainter &painter, const QRectF &rect) const
{
    painter.fillRect(rect, Theme::color(Token::Surface));
    painter.fillRect(QRectF(rect.left(), rect.top(), 1, rect.height()), Theme::color(Token::Border));
}
