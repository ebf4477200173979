/*
 * Folds a column of widgets away under a clickable head line. Mouse and keyboard on the head both
 * go through setOpen(), which shows or hides the content at once and lets only the chevron turn
 * gradually. The animation writes the angle into the section, and the head reads it back, with the
 * title, when it paints.
 */
#include "gui/kit/display/more_section.h"

#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

// The clickable head line: a line above, the turning chevron, the title.
class MoreTrigger : public QWidget {
public:
    explicit MoreTrigger(MoreSection *section)
        : QWidget(section)
        , m_section(section)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The extra pixel holds the line above; icon and title are laid out from y = 1 down.
        setFixedHeight(Theme::hMd + 1);
        FocusRing::attach(this, FocusRing::Kind::Outline, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(0, 0, width(), 1), Theme::color(Token::Border));
        const QColor muted = Theme::color(Token::Muted);
        const QRectF iconRect(0, 1, 15, height() - 1);
        p.save();
        // Moving the origin to the icon's centre and back makes the chevron turn in place, not
        // around the widget's corner.
        p.translate(iconRect.center());
        p.rotate(m_section->m_angle);
        p.translate(-iconRect.center());
        Icon::paint(p, iconRect, QStringLiteral("chevron-right"), 15, muted);
        p.restore();
        p.setFont(Theme::font(Theme::textPx, 500));
        p.setPen(muted);
        // The text starts after the 15 px icon and a 6 px gap, so 21 px come off the width.
        p.drawText(QRect(15 + 6, 1, width() - 21, height() - 1), Qt::AlignVCenter | Qt::AlignLeft,
            m_section->m_title);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the head and released outside does not toggle.
        if (rect().contains(event->position().toPoint()))
            m_section->setOpen(!m_section->isOpen());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_section->setOpen(!m_section->isOpen());
        else
            QWidget::keyPressEvent(event);
    }

private:
    MoreSection *m_section;
};

MoreSection::MoreSection(const QString &title, bool defaultOpen, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_open(defaultOpen)
    , m_angle(defaultOpen ? 90 : 0)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_trigger = new MoreTrigger(this);
    m_trigger->setAccessibleName(title);
    layout->addWidget(m_trigger);
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(Theme::gap);
    m_content->setVisible(defaultOpen);
    layout->addWidget(m_content);
    m_turn = new QVariantAnimation(this);
    m_turn->setDuration(120);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        m_trigger->update();
    });
    connect(Theme::instance(), &Theme::changed, m_trigger, qOverload<>(&QWidget::update));
}

void MoreSection::addWidget(QWidget *widget)
{
    m_contentLayout->addWidget(widget);
}

void MoreSection::setTitle(const QString &title)
{
    m_title = title;
    m_trigger->setAccessibleName(title);
    m_trigger->update();
}

void MoreSection::setOpen(bool open)
{
    // Setting the current state again neither restarts the turn nor emits toggled().
    if (m_open == open)
        return;
    m_open = open;
    m_content->setVisible(open);
    m_turn->stop();
    // Starts from the angle reached so far, so a reversal midway does not jump: closed at 60
    // degrees while opening, the chevron goes from 60 back to 0.
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(open ? 90.0 : 0.0);
    m_turn->start();
    Q_EMIT toggled(open);
}
