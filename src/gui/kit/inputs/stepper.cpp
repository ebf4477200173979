/*
 * Puts a line edit between two buttons and turns clicks into arithmetic on the text. The text of
 * the edit is the sole store of the value: a click reads it, computes the next number in the
 * static step() and writes it back, while typed text is reported unparsed. The frame belongs to
 * the stepper but depends on the focus of the edit, so an event filter on the edit triggers its
 * repaints.
 */
#include "gui/kit/inputs/stepper.h"

#include "gui/kit/inputs/button.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kButtonWidth = Stepper::buttonWidth;
constexpr int kBoxWidth = Stepper::boxWidth;
} // namespace

Stepper::Stepper(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // One pixel on each side stays free for the frame line, which is why the buttons are two
    // pixels lower than the control.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_minus = new Button(Button::Variant::Ghost, QString(), this);
    m_minus->setIconName(QStringLiteral("minus"), 14);
    m_minus->setIconOnly(true);
    // U+2212 MINUS SIGN, as the accessible name.
    m_minus->setAccessibleName(QStringLiteral("\u22121"));
    m_minus->setObjectName(QStringLiteral("stepperMinus"));
    m_minus->setFixedSize(kButtonWidth, Theme::hMd - 2);
    // Reachable by Tab but not focused by a click, so clicking a button leaves the focus in the
    // box.
    m_minus->setFocusPolicy(Qt::TabFocus);
    m_plus = new Button(Button::Variant::Ghost, QString(), this);
    m_plus->setIconName(QStringLiteral("plus"), 14);
    m_plus->setIconOnly(true);
    m_plus->setAccessibleName(QStringLiteral("+1"));
    m_plus->setObjectName(QStringLiteral("stepperPlus"));
    m_plus->setFixedSize(kButtonWidth, Theme::hMd - 2);
    m_plus->setFocusPolicy(Qt::TabFocus);
    m_edit = new QLineEdit(this);
    m_edit->setProperty("kitInner", true);
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setFont(Theme::numberFont());
    m_edit->setFixedWidth(kBoxWidth);
    m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    m_edit->installEventFilter(this);
    layout->addWidget(m_minus);
    layout->addWidget(m_edit);
    layout->addWidget(m_plus);
    setFixedSize(sizeHint());
    FocusRing::attach(this, FocusRing::Kind::Soft, Theme::radiusSm, m_edit);

    connect(m_minus, &QPushButton::clicked, this, [this] { bump(-1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { bump(1); });
    // textEdited reports user edits and not setText(), which keeps setValue() silent.
    connect(m_edit, &QLineEdit::textEdited, this, &Stepper::valueChanged);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString Stepper::value() const
{
    return m_edit->text();
}

void Stepper::setValue(const QString &value)
{
    // Setting equal text would still move the cursor to the end, which would disturb typing when a
    // caller hands the reported value straight back.
    if (m_edit->text() != value)
        m_edit->setText(value);
}

void Stepper::setLabel(const QString &label)
{
    m_edit->setAccessibleName(label);
}

double Stepper::readNumber(const QString &value)
{
    QString text = value.trimmed();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // Just the first comma is replaced: "2,5" reads as 2.5, but "1.234,5" becomes "1.234.5", which
    // is no number and gives 0.
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double n = QLocale::c().toDouble(text, &ok);
    // The parser also accepts "inf" and "nan"; those count as 0 too.
    return ok && std::isfinite(n) ? n : 0;
}

QString Stepper::step(const QString &value, double delta, double min, double max)
{
    // Each direction is held by one bound: with a range of 10 to 100, stepping 5 up gives 6 and
    // stepping 200 down gives 199.
    double next = readNumber(value) + delta;
    if (delta < 0)
        next = std::max(min, next);
    else
        next = std::min(max, next);
    // Sums of decimals pick up binary noise (2.3 - 1); fifteen significant digits drop it.
    QString text = QString::number(next, 'g', 15);
    // Large or tiny results come out in exponent form, as 1e+15 does; they are written again in
    // full digits.
    if (text.contains(QLatin1Char('e')))
        text = QLocale::c().toString(next, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

void Stepper::bump(double delta)
{
    const QString next = step(m_edit->text(), delta, m_min, m_max);
    m_edit->setText(next);
    // setText() does not raise textEdited, so the signal is sent by hand.
    Q_EMIT valueChanged(next);
}

QSize Stepper::sizeHint() const
{
    return { kButtonWidth * 2 + kBoxWidth + 2, Theme::hMd };
}

void Stepper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintFrame(p, QRectF(rect()), m_edit->hasFocus());
}

void Stepper::paintFrame(QPainter &painter, const QRectF &rect, bool focused)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Theme::color(Token::Surface));
    // Half a pixel inward centres the one-pixel pen on whole pixels and keeps the line sharp.
    painter.setPen(QPen(Theme::color(focused ? Token::Accent : Token::BorderStrong), 1));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radiusSm, Theme::radiusSm);
}

bool Stepper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}
