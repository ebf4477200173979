#pragma once

#include <QHash>
#include <QWidget>

class SidebarItem;
struct Session;

// The left column of the main layout: the brand and the shop, the places this user may open, and at
// the bottom the settings (owners only), who is signed in and the way out.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(const Session &session, QWidget *parent = nullptr);

    // Highlights the item of this path ("/stock"); none for a path without an item.
    void setCurrentPath(const QString &path);
    // The item leading to a route, or nullptr when this user has none.
    SidebarItem *item(const QString &route) const { return m_items.value(route); }
    SidebarItem *signOutItem() const { return m_signOut; }

Q_SIGNALS:
    void navigateRequested(const QString &route);
    void signOutRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarItem *addItem(const QString &route, const QString &icon, const QString &label,
        const QString &keyText, const QString &tourId);

    QHash<QString, SidebarItem *> m_items;
    SidebarItem *m_signOut = nullptr;
};
