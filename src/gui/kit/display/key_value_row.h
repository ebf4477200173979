#pragma once

#include <QWidget>

class QLabel;

// A label at the start of a row and its value at the end; at least 32 px high.
class KeyValueRow : public QWidget {
    Q_OBJECT
public:
    explicit KeyValueRow(const QString &label, const QString &value = {}, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QLabel *labelWidget() const { return m_label; }
    QLabel *valueWidget() const { return m_value; }

private:
    QLabel *m_label;
    QLabel *m_value;
};
