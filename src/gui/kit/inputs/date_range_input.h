#pragma once

#include <QWidget>

class DateInput;

// Two dates with a dash between them. Either may be empty (cleared): an open end of the range.
class DateRangeInput : public QWidget {
    Q_OBJECT
public:
    explicit DateRangeInput(QWidget *parent = nullptr);

    QString from() const;
    QString to() const;
    // Programmatic: no changed.
    void setRange(const QString &from, const QString &to);
    DateInput *fromInput() const { return m_from; }
    DateInput *toInput() const { return m_to; }

Q_SIGNALS:
    // After either date changed: the changed one new, the other as it was.
    void changed(const QString &from, const QString &to);

private:
    DateInput *m_from;
    DateInput *m_to;
};
