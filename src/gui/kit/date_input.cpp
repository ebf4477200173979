/*
 * Keeps one ISO date text behind a line edit that shows it day first. Typing runs through parse,
 * which reduces the accepted spellings to yyyy-MM-dd, while a calendar pick writes the value
 * directly. Both paths emit valueChanged only when the value differs; setValue stores silently.
 * Typed text that is no date leaves the value alone, so box and value may differ until it is
 * corrected.
 */
#include "gui/kit/date_input.h"

#include "core/base/texts.h"

#include "gui/kit/button.h"
#include "gui/kit/popover.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

DateInput::DateInput(QWidget *parent)
    : TextInput(parent)
{
    setMinimumWidth(130);
    lineEdit()->setPlaceholderText(texts::forms::datePlaceholder());
    // Both dd.MM.yyyy and yyyy-MM-dd are ten characters long.
    lineEdit()->setMaxLength(10);
    auto *pick = new Button(Button::Variant::Ghost, QString());
    pick->setIconName(QStringLiteral("chevron-down"), 14);
    pick->setIconOnly(true);
    pick->setSize(Button::Size::Sm);
    pick->setFixedSize(24, 24);
    // A click on the button leaves the keyboard focus where it was, and Tab passes it by.
    pick->setFocusPolicy(Qt::NoFocus);
    pick->setObjectName(QStringLiteral("datePick"));
    setTrailing(pick);
    layout()->setContentsMargins(10, 1, 4, 1);
    connect(pick, &QPushButton::clicked, this, &DateInput::openCalendar);
    connect(this, &TextInput::textEdited, this, &DateInput::onEdited);
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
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
    } else if (const auto m = dotted.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Two digits always mean this century: 24 becomes 2024 and 99 becomes 2099.
        if (m.captured(3).size() == 2)
            year += 2000;
        date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    // The patterns only count digits; 31.02.2024 matches one of them and is turned down here.
    if (!date.isValid())
        return QString();
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateInput::display(const QString &isoDate)
{
    const QDate d = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Stores isoDate unchecked, so pass yyyy-MM-dd or an empty text; display shows anything else as an
// empty box.
void DateInput::setValue(const QString &isoDate)
{
    m_value = isoDate;
    setText(display(isoDate));
}

void DateInput::onEdited(const QString &text)
{
    const QString parsed = parse(text);
    // Null means no date yet and keeps the value; a cleared box parses to an empty text that is
    // not null and goes through.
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
        connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
            m_popover->close();
            const QString iso = date.toString(QStringLiteral("yyyy-MM-dd"));
            // Rewritten even when the day is the same, since the box may hold half-typed text.
            setText(display(iso));
            lineEdit()->setFocus(Qt::OtherFocusReason);
            if (iso != m_value) {
                m_value = iso;
                Q_EMIT valueChanged(m_value);
            }
        });
    }
    if (m_popover->isOpen()) {
        m_popover->close();
        return;
    }
    const QDate current = QDate::fromString(m_value, QStringLiteral("yyyy-MM-dd"));
    // Selecting from code does not emit activated, so opening on today leaves an empty value
    // empty.
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_popover->open();
    m_calendar->setFocus(Qt::OtherFocusReason);
}
