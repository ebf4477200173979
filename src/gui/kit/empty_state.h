#pragma once

#include <QWidget>

class IconLabel;
class QLabel;

// What a list shows when it has nothing: an icon above one centred line of muted text.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(const QString &icon, const QString &text, int iconPx = 40, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_text;
};
