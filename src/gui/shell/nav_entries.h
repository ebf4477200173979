#pragma once

#include <QList>
#include <QString>

// One place in the sidebar: where it leads, how it is called, what it shows and which function key
// opens it. Owner-only places do not exist for a cashier, neither in the sidebar nor as routes.
struct NavEntry {
    QString route; // "/stock"
    QString label;
    QString icon; // a line icon name
    int key = 0; // Qt::Key, 0 when none
    QString keyText; // what the key cap shows
    bool ownerOnly = false;

    // "nav-" and the route without its slash: how the tour and the tests find the item.
    QString tourId() const { return QStringLiteral("nav-") + route.mid(1); }
};

// The main places in sidebar order, each with its function key.
const QList<NavEntry> &navEntries();
// Settings stand apart at the bottom of the sidebar and have no key.
const NavEntry &settingsEntry();

// The entries this user sees.
QList<NavEntry> visibleNavEntries(bool owner);
