#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// A labelled slot for one control: the label above (a click on it focuses the control), the control,
// and under it either a hint or, when there is one, an error.
class Field : public QWidget {
    Q_OBJECT
public:
    explicit Field(const QString &label, QWidget *control = nullptr, QWidget *parent = nullptr);

    void setControl(QWidget *control);
    QWidget *control() const { return m_control; }
    void setLabel(const QString &label);
    QString label() const;
    void setHint(const QString &hint);
    void setError(const QString &error);
    QString error() const { return m_error; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshLine();

    QVBoxLayout *m_layout;
    QLabel *m_label;
    QLabel *m_line;
    QPointer<QWidget> m_control;
    QString m_hint;
    QString m_error;
};
