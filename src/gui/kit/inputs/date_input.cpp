#include "gui/kit/inputs/date_input.h"

#include "core/base/texts.h"

#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/popover.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QCalendarWidget>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Where each part sits in "ДД.ММ.ГГГГ".
constexpr int kDayStart = 0;
constexpr int kMonthStart = 3;
constexpr int kYearStart = 6;

const QString &isoFormat()
{
    static const QString format = QStringLiteral("yyyy-MM-dd");
    return format;
}

// The calendar in the kit's colours: its month arrows drawn with the kit's chevrons in the text
// colour, and weekends in the body colour rather than Qt's pure red.
void styleCalendar(QCalendarWidget *calendar)
{
    const QColor text = Theme::color(Token::Text);
    const QPixmap next
        = Icon::pixmap(QStringLiteral("chevron-right"), 16, text, calendar->devicePixelRatioF());
    QImage previous = next.toImage().mirrored(true, false);
    previous.setDevicePixelRatio(next.devicePixelRatio());
    if (auto *b = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        b->setIcon(QIcon(QPixmap::fromImage(previous)));
    if (auto *b = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        b->setIcon(QIcon(next));
    QTextCharFormat weekday;
    weekday.setForeground(text);
    for (const Qt::DayOfWeek day : { Qt::Saturday, Qt::Sunday })
        calendar->setWeekdayTextFormat(day, weekday);
    QTextCharFormat header;
    header.setForeground(Theme::color(Token::Muted));
    header.setFont(Theme::smallFont(500));
    calendar->setHeaderTextFormat(header);
}

} // namespace

DateInput::DateInput(QWidget *parent)
    : TextInput(parent)
{
    setMinimumWidth(130);
    lineEdit()->setPlaceholderText(texts::forms::datePlaceholder());
    lineEdit()->setMaxLength(10);
    auto *pick = new Button(Button::Variant::Ghost, QString());
    pick->setIconName(QStringLiteral("chevron-down"), 14);
    pick->setIconOnly(true);
    pick->setSize(Button::Size::Sm);
    pick->setFixedSize(24, 24);
    pick->setFocusPolicy(Qt::NoFocus);
    pick->setObjectName(QStringLiteral("datePick"));
    setTrailing(pick);
    layout()->setContentsMargins(10, 1, 4, 1);
    connect(pick, &QPushButton::clicked, this, &DateInput::openCalendar);
    connect(this, &TextInput::textEdited, this, &DateInput::onEdited);
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        finishPart();
        // Tidy what was typed once the user is done, but keep text that is no date for correction.
        if (!parse(text()).isNull())
            setText(display(m_value));
    });
}

QString DateInput::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("");
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})[./](\\d{1,2})[./](\\d{2}|\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QDate date;
    if (const auto m = iso.match(t); m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const auto d = dotted.match(t); d.hasMatch()) {
        int year = d.captured(3).toInt();
        if (d.captured(3).size() == 2)
            year += 2000;
        date = QDate(year, d.captured(2).toInt(), d.captured(1).toInt());
    }
    if (!date.isValid())
        return QString();
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateInput::display(const QString &isoDate)
{
    const QDate d = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

void DateInput::setValue(const QString &isoDate)
{
    m_value = isoDate;
    setText(display(isoDate));
}

void DateInput::onEdited(const QString &text)
{
    m_typing = Part::None;
    const QString parsed = parse(text);
    if (parsed.isNull() || parsed == m_value)
        return;
    m_value = parsed;
    Q_EMIT valueChanged(m_value);
}

void DateInput::openCalendar()
{
    if (!m_popover) {
        m_popover = new Popover(this);
        m_popover->setObjectName(QStringLiteral("datePopover"));
        m_popover->setPlacement(4, Popover::Align::Start);
        m_calendar = new QCalendarWidget(m_popover);
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        m_popover->contentLayout()->addWidget(m_calendar);
        // One click on a day takes it, as Enter on the highlighted day does; the arrow keys only move
        // the highlight.
        const auto take = [this](QDate date) {
            m_popover->close();
            lineEdit()->setFocus(Qt::OtherFocusReason);
            applyDate(date);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, take);
        connect(m_calendar, &QCalendarWidget::activated, this, take);
        connect(Theme::instance(), &Theme::changed, m_calendar, [this] { styleCalendar(m_calendar); });
        styleCalendar(m_calendar);
    }
    if (m_popover->isOpen()) {
        m_popover->close();
        return;
    }
    const QDate current = QDate::fromString(m_value, QStringLiteral("yyyy-MM-dd"));
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_popover->open();
    m_calendar->setFocus(Qt::OtherFocusReason);
}

void DateInput::applyDate(const QDate &date)
{
    m_typing = Part::None;
    const QString iso = date.toString(isoFormat());
    setText(display(iso));
    if (iso != m_value) {
        m_value = iso;
        Q_EMIT valueChanged(m_value);
    }
}

QDate DateInput::shownDate() const
{
    // Only a date in the box's own form has parts at fixed places.
    const QString iso = parse(text());
    if (iso.isEmpty() || display(iso) != text())
        return QDate();
    return QDate::fromString(iso, isoFormat());
}

DateInput::Part DateInput::partAt(int position) const
{
    if (position < kMonthStart)
        return Part::Day;
    return position < kYearStart ? Part::Month : Part::Year;
}

void DateInput::selectPart(Part part)
{
    switch (part) {
    case Part::Day:
        lineEdit()->setSelection(kDayStart, 2);
        break;
    case Part::Month:
        lineEdit()->setSelection(kMonthStart, 2);
        break;
    case Part::Year:
        lineEdit()->setSelection(kYearStart, 4);
        break;
    case Part::None:
        break;
    }
}

// The part a key works on: the one selected, or the one at the cursor; none while more is selected.
DateInput::Part DateInput::currentPart() const
{
    const QLineEdit *edit = lineEdit();
    if (!edit->hasSelectedText())
        return partAt(edit->cursorPosition());
    const int start = edit->selectionStart();
    const int length = int(edit->selectedText().size());
    const Part part = partAt(start);
    const int wanted = part == Part::Year ? 4 : 2;
    const int begin = part == Part::Day ? kDayStart : part == Part::Month ? kMonthStart : kYearStart;
    return start == begin && length == wanted ? part : Part::None;
}

bool DateInput::typeDigit(QChar digit)
{
    if (m_typing == Part::None) {
        m_base = shownDate();
        const Part part = currentPart();
        if (!m_base.isValid() || part == Part::None)
            return false;
        m_typing = part;
        m_digits.clear();
    }
    m_digits += digit;
    const int begin = m_typing == Part::Day ? kDayStart : m_typing == Part::Month ? kMonthStart : kYearStart;
    const int width = m_typing == Part::Year ? 4 : 2;
    // A part is full when no further digit could follow: two digits, or a first digit that no day
    // (above 3) or month (above 1) begins with; a year takes four.
    const bool full = m_digits.size() == width
        || (m_typing == Part::Day && m_digits.size() == 1 && digit > u'3')
        || (m_typing == Part::Month && m_digits.size() == 1 && digit > u'1');
    QString shown = display(m_base.toString(isoFormat()));
    shown.replace(begin, width, m_digits);
    setText(shown);
    lineEdit()->setCursorPosition(begin + int(m_digits.size()));
    if (full)
        finishPart();
    return true;
}

// Writes the digits typed into the part into the date, clamped to a real one, and goes on to the
// next part.
void DateInput::finishPart()
{
    if (m_typing == Part::None)
        return;
    const Part part = m_typing;
    const int n = m_digits.toInt();
    int year = m_base.year();
    int month = m_base.month();
    int day = m_base.day();
    if (part == Part::Day)
        day = n;
    else if (part == Part::Month)
        month = qBound(1, n, 12);
    else if (m_digits.size() <= 2)
        year = 2000 + n;
    else if (n >= 1000)
        year = n;
    day = qBound(1, day, QDate(year, month, 1).daysInMonth());
    applyDate(QDate(year, month, day));
    selectPart(part == Part::Day ? Part::Month : Part::Year);
}

bool DateInput::step(int direction)
{
    finishPart();
    const QDate shown = shownDate();
    if (!shown.isValid()) {
        if (!text().trimmed().isEmpty())
            return false;
        applyDate(QDate::currentDate());
        selectPart(Part::Day);
        return true;
    }
    Part part = currentPart();
    if (part == Part::None)
        part = Part::Day;
    if (part == Part::Day)
        applyDate(shown.addDays(direction));
    else if (part == Part::Month)
        applyDate(shown.addMonths(direction));
    else
        applyDate(shown.addYears(direction));
    selectPart(part);
    return true;
}

// The text box's events come here through the filter the frame already has on it.
bool DateInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                if (step(key->key() == Qt::Key_Up ? 1 : -1))
                    return true;
            }
            const QString typed = key->text();
            if (typed.size() == 1 && typed.at(0).isDigit() && typeDigit(typed.at(0)))
                return true;
            if (m_typing != Part::None && typed.size() == 1 && QStringLiteral("./,").contains(typed)) {
                finishPart();
                return true;
            }
        }
        // Anything else edits the box as text; a part left half typed is taken as it stands.
        if (m_typing != Part::None && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Delete)
            finishPart();
        m_typing = Part::None;
    } else if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
        finishPart();
        // After the box has placed its cursor: a plain click picks the part under it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!lineEdit()->hasSelectedText() && shownDate().isValid())
                    selectPart(partAt(lineEdit()->cursorPosition()));
            },
            Qt::QueuedConnection);
    }
    return TextInput::eventFilter(watched, event);
}
