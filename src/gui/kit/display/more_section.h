#pragma once

#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

// A collapsible block for optional fields: a line above, a trigger with a chevron that turns when open,
// and a column of content. defaultOpen only sets the start; the user toggles it afterwards.
class MoreSection : public QWidget {
    Q_OBJECT
public:
    explicit MoreSection(const QString &title, bool defaultOpen = false, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    void addWidget(QWidget *widget);
    void setTitle(const QString &title);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QWidget *trigger() const { return m_trigger; }

Q_SIGNALS:
    void toggled(bool open);

private:
    friend class MoreTrigger;
    QWidget *m_trigger;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QString m_title;
    bool m_open;
    qreal m_angle;
    QVariantAnimation *m_turn;
};
