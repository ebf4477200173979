/*
 * Declares a page widget that holds a storage pointer and reports a session through a signal.
 */
#pragma once

#include "accounts/session.h"

#include <QWidget>

class Storage;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(Storage *storage, QWidget *parent = nullptr);
    void focusFirstField();

Q_SIGNALS:
    void signedIn(const Session &session);

private:
    /* Not owned: the page never deletes it. */
    Storage *m_storage;
};
