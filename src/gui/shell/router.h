#pragma once

#include <QObject>
#include <QString>

// Where the window is: a route text such as "/stock" or "/stock?low=1". It belongs to the window, not to
// the signed-in session, so the next person to sign in lands where the last one left off.
class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(QObject *parent = nullptr);

    // The route as last opened; empty until something is opened.
    QString route() const { return m_route; }
    // The route without its query ("/stock" for "/stock?low=1").
    QString path() const;
    // A query value of the current route; empty when absent.
    QString queryValue(const QString &key) const;

    // Opening the route that is already current changes nothing and says nothing.
    void navigate(const QString &route);

    static QString pathOf(const QString &route);
    // The route this user may open: any route the user may not see (an owner-only one for a cashier,
    // an unknown one, none at all) becomes the stock list.
    static QString allowedRoute(const QString &route, bool owner);

Q_SIGNALS:
    void routeChanged(const QString &route);

private:
    QString m_route;
};
