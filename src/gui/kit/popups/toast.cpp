/*
 * Builds one notification card: an icon and colour picked by level, a wrapping label, and a
 * single-shot timer that ends in the expired signal. pause() moves the time left from the timer
 * into m_remaining and resume() starts the timer again from there, so paused time does not count.
 * On expiry the card neither hides nor deletes itself; that is left to the receiver of the signal.
 */
#include "gui/kit/popups/toast.h"

#include "gui/kit/display/icon_label.h"
#include "gui/kit/style/shadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

Toast::Toast(const QString &text, NotifyLevel level, int lifetimeMs, QWidget *parent)
    : QWidget(parent)
    , m_level(level)
    , m_remaining(lifetimeMs)
{
    setAttribute(Qt::WA_NoMousePropagation, false);
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("status"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(margin + 14, margin + 12, margin + 14, margin + 12);
    layout->setSpacing(10);
    layout->addWidget(new IconLabel(iconName(), 18, iconToken(), this), 0, Qt::AlignTop);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(Theme::textPx, 500));
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(m_label, 1);
    setFixedWidth(cardWidth + 2 * margin);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("lifetime"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Once the timer is inactive remaining() reads this field, so it has to be 0 by then.
        m_remaining = 0;
        Q_EMIT expired(this);
    });
    m_timer->start(lifetimeMs);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString Toast::text() const
{
    return m_label->text();
}

QString Toast::iconName() const
{
    switch (m_level) {
    case NotifyLevel::Warn:
        return QStringLiteral("triangle-alert");
    case NotifyLevel::Error:
        return QStringLiteral("circle-x");
    case NotifyLevel::Info:
        break;
    }
    return QStringLiteral("circle-check");
}

Token Toast::iconToken() const
{
    switch (m_level) {
    case NotifyLevel::Warn:
        return Token::Warn;
    case NotifyLevel::Error:
        return Token::Danger;
    case NotifyLevel::Info:
        break;
    }
    return Token::Accent;
}

void Toast::pause()
{
    // A timer that has already fired cannot be paused, so a later resume() cannot start it again
    // and emit expired twice.
    if (m_paused || !m_timer->isActive())
        return;
    m_remaining = m_timer->remainingTime();
    m_timer->stop();
    m_paused = true;
}

void Toast::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_timer->start(qMax(0, m_remaining));
}

int Toast::remaining() const
{
    return m_timer->isActive() ? m_timer->remainingTime() : m_remaining;
}

int Toast::naturalHeight() const
{
    // Repeats the constructor's layout numbers, which have to change together: 356 - 28 - 18 - 10
    // leaves 300 px for the text. A text no taller than the icon gives 18 + 24 + 16 = 58.
    const int textWidth = cardWidth - 14 * 2 - 18 - 10;
    const int textHeight = qMax(18, m_label->heightForWidth(textWidth));
    return textHeight + 2 * 12 + 2 * margin;
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    Shadow::paint(p, card, Theme::radius, Theme::color(Token::ShadowLg), 4, 12);
    p.setPen(QPen(Theme::color(Token::Border), 1));
    p.setBrush(Theme::color(Token::Surface));
    // The half pixel puts the 1 px border on whole pixels, so it stays sharp.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}
