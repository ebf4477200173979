#pragma once

#include "gui/kit/text_input.h"

class Popover;
class QCalendarWidget;

// A date box showing ДД.ММ.ГГГГ, with a calendar behind its button. Its value is a YYYY-MM-DD text,
// or empty once the box is cleared; text that is no date yet leaves the value as it was.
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

private:
    void openCalendar();
    void onEdited(const QString &text);

    QString m_value;
    Popover *m_popover = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
