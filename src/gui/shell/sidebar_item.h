#pragma once

#include <QAbstractButton>

// One line of the sidebar: an icon, a label and, for places with a function key, the key cap at the
// end. The current place is drawn highlighted.
class SidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    SidebarItem(
        const QString &icon, const QString &label, const QString &keyText = {}, QWidget *parent = nullptr);

    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QString keyText() const { return m_keyText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_keyText;
    bool m_current = false;
    bool m_hovered = false;
};
