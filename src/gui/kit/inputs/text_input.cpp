/*
 * Draws a frame around a line edit and forwards the signals of the edit, after checking user edits
 * for length. A user edit passes first through textEdited, where a too long text is replaced by
 * the last accepted one, and then through textChanged, which records what was accepted. Adornments
 * share one row layout with the edit, which takes the spare width. Size and placeholder colour are
 * pushed into the edit, while the frame colours are read anew at each paint.
 */
#include "gui/kit/inputs/text_input.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "gui/kit/display/icon_label.h"
#include "gui/kit/display/key_cap.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

TextInput::TextInput(QWidget *parent)
    : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setProperty("kitInner", true);
    m_edit->setFrame(false);
    m_edit->installEventFilter(this);
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ring = FocusRing::attach(this, FocusRing::Kind::Soft, Theme::radiusSm, m_edit);

    // A line edit cuts a paste at its limit without a word; one character more than a stored text may
    // hold lets the box see that the user's edit was too long, and keep its text as it was instead.
    m_edit->setMaxLength(int(kMaxTextLength) + 1);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The check holds just while the limit is the one set above, so a screen that sets another
        // limit turns it off. With a maximum of N, a paste of 3N characters is cut to N + 1, which
        // is still over N and so is refused.
        if (m_edit->maxLength() == int(kMaxTextLength) + 1 && text.size() > kMaxTextLength) {
            m_edit->setText(m_accepted);
            notify(this, texts::forms::pasteTooLong(), NotifyLevel::Warn);
            // Leaving here keeps the refused text from going out as textEdited.
            return;
        }
        Q_EMIT textEdited(text);
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // This runs after textEdited, so during the check above m_accepted still holds the
        // previous text. Text set by code is recorded here as well.
        if (text.size() <= kMaxTextLength)
            m_accepted = text;
        Q_EMIT textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &TextInput::returnPressed);
    connect(Theme::instance(), &Theme::changed, this, [this] {
        // The placeholder colour is stored in the palette of the edit, so a repaint alone would
        // keep the old one.
        applyColors();
        update();
    });
    applySize();
    applyColors();
}

QString TextInput::text() const
{
    return m_edit->text();
}

void TextInput::setText(const QString &text)
{
    m_edit->setText(text);
}

void TextInput::setPlaceholderText(const QString &text)
{
    m_edit->setPlaceholderText(text);
}

void TextInput::setSize(Size size)
{
    m_size = size;
    applySize();
}

int TextInput::controlHeight() const
{
    return Theme::controlHeight(m_size);
}

void TextInput::applySize()
{
    const int side = m_size == Size::Lg ? 12 : (m_size == Size::Sm ? 8 : 10);
    // The single pixel above and below leaves room for the frame line.
    m_layout->setContentsMargins(side, 1, side, 1);
    QFont f = m_edit->font();
    f.setPixelSize(m_size == Size::Lg ? 16 : Theme::textPx);
    m_edit->setFont(f);
    setFixedHeight(controlHeight());
    updateGeometry();
}

void TextInput::applyColors()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, Theme::color(Token::Muted));
    m_edit->setPalette(pal);
}

// The layout makes this component the parent of the new widget. The previous one is scheduled for
// deletion, so a widget that is already in place must not be passed again.
void TextInput::setLeading(QWidget *widget)
{
    if (m_leading)
        m_leading->deleteLater();
    m_leading = widget;
    // Index 0 puts it before the edit, and stretch 0 leaves the spare width to the edit.
    if (widget)
        m_layout->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

void TextInput::setTrailing(QWidget *widget)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    // Appending is enough to place it after the edit, since a leading widget goes in at the front.
    if (widget)
        m_layout->addWidget(widget, 0, Qt::AlignVCenter);
}

void TextInput::setLeadingIcon(const QString &name, int px)
{
    setLeading(new IconLabel(name, px, Token::Muted));
}

void TextInput::setTrailingText(const QString &text, int pixelSize)
{
    auto *label = new QLabel(text);
    label->setProperty("tone", QStringLiteral("muted"));
    label->setFont(Theme::font(pixelSize));
    setTrailing(label);
}

void TextInput::setTrailingKeyHint(const QString &key)
{
    setTrailing(new KeyCap(key));
}

QSize TextInput::sizeHint() const
{
    return { 200, controlHeight() };
}

QSize TextInput::minimumSizeHint() const
{
    return { 60, controlHeight() };
}

void TextInput::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fades the frame alone; the edit and the adornments paint themselves.
    if (!isEnabled())
        p.setOpacity(0.6);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Theme::color(Token::Surface));
    // A dynamic "open" property gives the focused look without focus; when it is not set it reads
    // as false.
    const bool focused = m_edit->hasFocus() || property("open").toBool();
    p.setPen(QPen(focused ? Theme::color(Token::Accent) : Theme::color(Token::BorderStrong), 1));
    p.drawRoundedRect(r, Theme::radiusSm, Theme::radiusSm);
}

void TextInput::mousePressEvent(QMouseEvent *event)
{
    // Presses beside the edit, such as on the padding, land here and still start editing.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool TextInput::eventFilter(QObject *watched, QEvent *event)
{
    // A focus change in the edit does not repaint this widget, whose frame colour depends on it.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}
