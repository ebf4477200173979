#pragma once

#include <QWidget>

// Who is signed in, in the sidebar: the name, " · " and the role, in small muted text. A name too long
// for the line is cut with an ellipsis; the role always shows whole.
class UserLine : public QWidget {
    Q_OBJECT
public:
    UserLine(const QString &name, const QString &role, QWidget *parent = nullptr);

    // The whole line, "Анна · Владелец".
    QString text() const;
    // What fits in the current width, as drawn.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_role;
};
