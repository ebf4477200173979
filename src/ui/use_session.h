#pragma once

#include "accounts/session.h"

class QWidget;

bool isOwner(const Session &session);

// The session of the main layout that shows widget (dialogs and drawers over the layout included),
// or nullptr on the sign-in screen and outside any window.
const Session *useSession(const QWidget *widget);
