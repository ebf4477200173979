#pragma once

#include "gui/kit/inputs/text_input.h"

#include <QDate>

class Popover;
class QCalendarWidget;

// A date box showing ДД.ММ.ГГГГ, with a calendar behind its button. Its value is a YYYY-MM-DD text,
// or empty once the box is cleared; text that is no date yet leaves the value as it was.
// Over a whole date the box works part by part, as a date edit does: a click selects the day, month or
// year under it, digits typed there replace that part and move on when it is full, Up and Down step it.
// A selection of more than one part, or text that is no whole date, is plain typing.
class DateInput : public TextInput {
    Q_OBJECT
public:
    explicit DateInput(QWidget *parent = nullptr);

    QString value() const { return m_value; }
    // Programmatic: no valueChanged.
    void setValue(const QString &isoDate);

    // "31.12.2024", "31.12.24", "2024-12-31" → "2024-12-31"; empty → empty; anything else → null string.
    static QString parse(const QString &text);
    static QString display(const QString &isoDate);

Q_SIGNALS:
    void valueChanged(const QString &isoDate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Part { None, Day, Month, Year };

    void openCalendar();
    void onEdited(const QString &text);
    void applyDate(const QDate &date);
    QDate shownDate() const;
    Part partAt(int position) const;
    void selectPart(Part part);
    Part currentPart() const;
    bool typeDigit(QChar digit);
    bool step(int direction);
    void finishPart();

    QString m_value;
    // The part being typed over and the digits typed into it so far.
    Part m_typing = Part::None;
    QString m_digits;
    QDate m_base;
    Popover *m_popover = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
