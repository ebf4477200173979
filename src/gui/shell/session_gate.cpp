#include "gui/shell/session_gate.h"

#include "core/base/texts.h"

#include "core/accounts/account_service.h"
#include "core/accounts/sign_in.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/popups/confirm_queue.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/window_insets.h"
#include "gui/signin/login_page.h"
#include "gui/signin/service_address_dialog.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

Q_LOGGING_CATEGORY(lcSession, "qelbo.session")

namespace {

#ifdef Q_OS_MACOS
// With the title bar drawn over the content, the strip along the top edge moves the window. Controls
// lying in it (the sidebar's items, the page) stay clickable: only a press on a bare background moves.
class DragStrip : public QObject {
public:
    explicit DragStrip(QWidget *root)
        : QObject(root)
        , m_root(root)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        auto *press = static_cast<QMouseEvent *>(event);
        if (!w || press->button() != Qt::LeftButton || w->window() != m_root->window()
            || w->focusPolicy() != Qt::NoFocus || !m_root->isAncestorOf(w))
            return false;
        if (w->mapTo(w->window(), press->position().toPoint()).y() >= kDragStripHeight)
            return false;
        if (QWindow *handle = w->window()->windowHandle())
            return handle->startSystemMove();
        return false;
    }

private:
    QWidget *m_root;
};
#endif

} // namespace

SessionGate::SessionGate(Storage *storage, Router *router, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_router(router)
{
    setObjectName(QStringLiteral("sessionGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
#ifdef Q_OS_MACOS
    new DragStrip(this);
#endif
    attachWindowServices();

    // Until the answer comes the window shows its bare background.
    restoreSession(
        *m_storage,
        [this](const std::optional<Session> &session) {
            if (session)
                showShell(*session);
            else
                showLogin();
        },
        [this](const AccountFailure &failure) {
            // An unreadable session is the same as none: the user signs in again, told at once why
            // the shop's file cannot be read rather than only after a sign-in fails.
            qCWarning(lcSession) << "session not restored:" << failure.message;
            showLogin();
            m_login->showStartProblem(texts::errors::dataNotOpened(failure.message));
        },
        this);
}

SessionGate::~SessionGate() = default;

void SessionGate::attachWindowServices()
{
    // Toasts and questions belong to the window and work on the sign-in screen as well.
    if (!parentWidget())
        return;
    ToastHost::forWindow(this);
    ConfirmQueue::forWindow(this);
}

void SessionGate::showEvent(QShowEvent *event)
{
    attachWindowServices();
    QWidget::showEvent(event);
}

void SessionGate::setContent(QWidget *content)
{
    if (m_content) {
        // The new content places the focus itself.
        pageFocus::release(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
    content->show();
    Q_EMIT shown();
}

void SessionGate::showLogin()
{
    qCInfo(lcSession) << "signed out: sign-in screen";
    m_shell = nullptr;
    m_login = new LoginPage(m_storage, this);
    connect(m_login, &LoginPage::signedIn, this, &SessionGate::showShell);
    setContent(m_login);
    m_login->focusFirstField();
    if (!isAccountServiceConfigured())
        askServiceAddress();
}

void SessionGate::askServiceAddress()
{
    auto *dialog = new ServiceAddressDialog(m_login);
    auto finish = [this, dialog] {
        dialog->deleteLater();
        if (m_login)
            m_login->focusFirstField();
    };
    connect(dialog, &ServiceAddressDialog::stored, this, finish);
    connect(dialog, &Overlay::closeRequested, this, finish);
    dialog->open();
}

void SessionGate::showShell(const Session &session)
{
    qCInfo(lcSession).noquote() << "signed in as" << session.user.role;
    m_login = nullptr;
    m_shell = new AppShell(m_storage, m_router, session, this);
    connect(m_shell, &AppShell::signOutRequested, this, &SessionGate::signOut);
    setContent(m_shell);
    m_shell->focusPage();
}

void SessionGate::signOut()
{
    if (m_signingOut)
        return;
    m_signingOut = true;
    ::signOut(
        *m_storage,
        [this] {
            m_signingOut = false;
            showLogin();
        },
        [this](const AccountFailure &failure) {
            m_signingOut = false;
            // Still signed in on the database: showing the sign-in screen now would be undone by the
            // next start, so the user stays and learns why.
            qCWarning(lcSession) << "sign-out failed:" << failure.message;
            notify(this, failure.message, NotifyLevel::Error);
        },
        this);
}
