/*
 * Keeps the window's current route as one string and announces each change. Path and query are cut
 * from that string on demand, so no parsed copy can fall out of step. navigate() does not consult
 * allowedRoute(); that is left to the caller.
 */
#include "gui/shell/router.h"

#include <QUrlQuery>

Router::Router(QObject *parent)
    : QObject(parent)
{ }

QString Router::pathOf(const QString &route)
{
    const qsizetype q = route.indexOf(QLatin1Char('?'));
    return q < 0 ? route : route.left(q);
}

QString Router::path() const
{
    return pathOf(m_route);
}

QString Router::queryValue(const QString &key) const
{
    const qsizetype q = m_route.indexOf(QLatin1Char('?'));
    if (q < 0)
        return {};
    // For "/stock?low=1" the mark is at 6, so "low=1" is parsed and "low" gives "1".
    return QUrlQuery(m_route.mid(q + 1)).queryItemValue(key, QUrl::FullyDecoded);
}

void Router::navigate(const QString &route)
{
    // The whole text is compared, so going from "/stock" to "/stock?low=1" counts as a change.
    if (route == m_route)
        return;
    m_route = route;
    Q_EMIT routeChanged(m_route);
}

QString Router::allowedRoute(const QString &route, bool owner)
{
    const QString path = pathOf(route);
    static const QStringList everyone { QStringLiteral("/stock"), QStringLiteral("/pos"),
        QStringLiteral("/history"), QStringLiteral("/stocktake") };
    static const QStringList ownerOnly { QStringLiteral("/reports"), QStringLiteral("/settings") };
    if (everyone.contains(path) || (owner && ownerOnly.contains(path)))
        return route;
    return QStringLiteral("/stock");
}
