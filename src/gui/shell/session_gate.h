#pragma once

#include "gui/signin/login_page.h"
#include "core/accounts/session.h"
#include "gui/shell/app_shell.h"

#include <QPointer>
#include <QWidget>

class Router;
class Storage;

// The root of the window. It restores the saved session at start and then shows the main layout for
// a signed-in user or the sign-in screen for nobody; signing in and out switch between the two.
class SessionGate : public QWidget {
    Q_OBJECT
public:
    SessionGate(Storage *storage, Router *router, QWidget *parent = nullptr);
    ~SessionGate() override;

    // Whichever is shown now; both are null while the session is being restored.
    AppShell *shell() const { return m_shell; }
    LoginPage *loginPage() const { return m_login; }

Q_SIGNALS:
    // The shell or the sign-in screen has just been put up.
    void shown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLogin();
    void showShell(const Session &session);
    void signOut();
    void setContent(QWidget *content);
    void attachWindowServices();

    Storage *m_storage;
    Router *m_router;
    QPointer<QWidget> m_content;
    QPointer<AppShell> m_shell;
    QPointer<LoginPage> m_login;
    bool m_signingOut = false;
};
