#pragma once

#include "core/accounts/session.h"

class Router;
class Storage;

// What every screen of the main layout is given: the storage, the window's router and the signed-in
// session. A screen is created afresh each time its route is opened, so the session cannot go stale.
struct PageContext {
    Storage *storage = nullptr;
    Router *router = nullptr;
    Session session;

    bool owner() const { return session.isOwner(); }
};
