/*
 * Lays out and paints the card of a tour step and reports its button clicks. The constructor
 * stacks the texts over the button row and forwards the clicks as the card's own signals; the card
 * keeps no step index, so moving on is left to whoever listens. showStep() refills the same labels
 * and buttons for each step. On a theme change restyle() recolours the rule, while the card asks
 * for its colour at each paint.
 */
#include "gui/tour/tour_popover.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"
#include "gui/tour/tour_step.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rich text, because plain labels cannot set a line height. Its percentage counts from the font's own
// line spacing, not from the font size, so the wanted height (a multiple of the size) is converted.
QString withLineHeight(const QString &text, const QFont &font, qreal multiple)
{
    // For a 15 px font, a multiple of 1.3 asks for 19.5 px; with a line spacing of 18 px that
    // becomes 108 percent. The font must be sized in pixels, since pixelSize() gives -1 for one
    // set in points and the percentage would turn negative.
    const int percent = qRound(100.0 * multiple * font.pixelSize() / QFontMetricsF(font).lineSpacing());
    // The text goes in last, so a "%1" inside it is not taken for a placeholder; escaping makes
    // "<" and "&" show as plain characters.
    return QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(percent).arg(text.toHtmlEscaped());
}

// "Пропустить": a quiet way out beside the step buttons, text alone in muted colour with 4 px at its
// sides, no frame and no fill; pointing at it brings the text to full colour.
class SkipButton : public QAbstractButton {
public:
    static constexpr int kPadding = 4;

    SkipButton(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt send the hover events on which event() repaints; without them the text would
        // keep its old colour as the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        FocusRing::attach(this, FocusRing::Kind::Outline, Theme::radiusSm);
        connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override
    {
        // Rounded up with a pixel to spare, because the fixed size policy gives the text no more
        // room than this: an advance of 70.2 gives 72, and 80 with both paddings.
        const int textW = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
        return { kPadding * 2 + textW, Theme::hSm };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Theme::color(underMouse() ? Token::Text : Token::Muted));
        p.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter presses it, as Space does, like every button of the kit.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            // The overlay's finish() runs inside this call, but it deletes with deleteLater(), so
            // the button still exists when click() returns.
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }
};

// 20 px at the sides; on the left the skip button's own 4 px padding lies inside that, so its
// text lines up with the text above, and everything else is indented by the same 4 px.
constexpr int kIndent = SkipButton::kPadding;

} // namespace

TourPopover::TourPopover(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tourPopover"));
    // Keeps a style sheet background from filling the full rectangle, which would square off the
    // corners that paintEvent() rounds.
    setAttribute(Qt::WA_StyledBackground, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::gap3xl - kIndent, Theme::gap2xl, Theme::gap3xl, Theme::gap2xl);
    // The gaps differ from row to row and are added one by one; a layout spacing would come on top
    // of each.
    layout->setSpacing(0);

    buildTexts(layout);
    buildButtons(layout);

    connect(m_skip, &QAbstractButton::clicked, this, &TourPopover::skipClicked);
    connect(m_prev, &Button::clicked, this, &TourPopover::prevClicked);
    connect(m_next, &Button::clicked, this, &TourPopover::nextClicked);

    // Has to follow buildTexts(), which creates the rule that restyle() recolours.
    restyle();
    connect(Theme::instance(), &Theme::changed, this, &TourPopover::restyle);
}

void TourPopover::buildTexts(QVBoxLayout *layout)
{
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("tourProgress"));
    m_progress->setProperty("tone", QStringLiteral("muted"));
    m_progress->setFont(Theme::smallFont());
    m_progress->setContentsMargins(kIndent, 0, 0, 0);
    layout->addWidget(m_progress);
    layout->addSpacing(Theme::gap2xs);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("tourTitle"));
    m_title->setFont(Theme::font(15, 600));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::RichText);
    m_title->setContentsMargins(kIndent, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addSpacing(Theme::gapXs);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("tourText"));
    m_text->setProperty("tone", QStringLiteral("muted"));
    m_text->setFont(Theme::font(14));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    m_text->setContentsMargins(kIndent, 0, 0, 0);
    layout->addWidget(m_text);
    layout->addSpacing(Theme::gap2xl);

    m_rule = new QWidget(this);
    m_rule->setFixedHeight(1);
    // Qt fills the rule from its palette's Window colour, which restyle() sets.
    m_rule->setAutoFillBackground(true);
    auto *ruleRow = new QHBoxLayout;
    ruleRow->setContentsMargins(kIndent, 0, 0, 0);
    ruleRow->addWidget(m_rule);
    layout->addLayout(ruleRow);
    layout->addSpacing(Theme::gapLg);
}

void TourPopover::buildButtons(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::gapSm);
    m_skip = new SkipButton(texts::tour::skip(), this);
    m_skip->setObjectName(QStringLiteral("tourSkip"));
    m_skip->setFont(Theme::font(Theme::textPx));
    m_prev = new Button(Button::Variant::Secondary, texts::tour::prev(), this);
    m_prev->setObjectName(QStringLiteral("tourPrev"));
    m_next = new Button(Button::Variant::Primary, texts::tour::next(), this);
    m_next->setObjectName(QStringLiteral("tourNext"));
    for (Button *b : { m_prev, m_next })
        b->setSize(Button::Size::Sm);
    row->addWidget(m_skip);
    // The stretch holds skip at the left edge and pushes back and next to the right.
    row->addStretch(1);
    row->addWidget(m_prev);
    row->addWidget(m_next);
    layout->addLayout(row);
}

void TourPopover::restyle()
{
    QPalette pal = m_rule->palette();
    pal.setColor(QPalette::Window, Theme::color(Token::Border));
    m_rule->setPalette(pal);
    update();
}

void TourPopover::showStep(int current, int total, const QString &title, const QString &text)
{
    // The labels hold markup from here on, so titleText() and bodyText() answer from these plain
    // copies.
    m_titlePlain = title;
    m_textPlain = text;
    m_progress->setText(tourProgressText(current, total));
    m_title->setText(withLineHeight(title, m_title->font(), 1.3));
    m_text->setText(withLineHeight(text, m_text->font(), 1.5));
    // If back had the keyboard when it is disabled, Qt moves the focus on; TourOverlay::showStep()
    // then checks that it is still inside the popover.
    m_prev->setEnabled(current > 1);
    // Set on each step, so going back from the last one restores the usual label. The signal stays
    // the same: TourOverlay::next() ends the tour when no step is left.
    m_next->setText(current == total ? texts::tour::done() : texts::tour::next());
}

QWidget *TourPopover::defaultFocus() const
{
    // Next stays enabled on each step, unlike back, so it can always take the focus.
    return m_next;
}

QString TourPopover::progressText() const
{
    return m_progress->text();
}
QString TourPopover::titleText() const
{
    return m_titlePlain;
}
QString TourPopover::bodyText() const
{
    return m_textPlain;
}

void TourPopover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the curve stay unpainted and show the overlay behind, which also draws
    // the card's shadow.
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(path, Theme::color(Token::Surface));
}
