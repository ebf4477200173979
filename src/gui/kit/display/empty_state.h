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
    // Something to do about it, centred under the text (a link, an offer); with it the content keeps
    // together at the top instead of spreading over the height.
    void addWidget(QWidget *widget);

private:
    QLabel *m_text;
};
