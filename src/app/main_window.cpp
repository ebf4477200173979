#include "app/main_window.h"

#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/storage.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/router.h"
#include "gui/shell/session_gate.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

MainWindow::MainWindow(Storage *storage, QWidget *parent)
    : QMainWindow(parent)
    , m_storage(storage)
    , m_router(new Router(this))
{
    // The look (fonts, colours, style sheet) is in place before the first widget is polished.
    Theme::instance();
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromLatin1(kAppName));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/32x32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/128x128.png"), QSize(128, 128));
    icon.addFile(QStringLiteral(":/icons/128x128@2x.png"), QSize(256, 256));
    setWindowIcon(icon);
    // Content size, not frame size; the window system chooses where the window goes.
    resize(1280, 800);
    setMinimumSize(1024, 640);
#ifdef Q_OS_MACOS
    extern void applyOverlayTitleBar(QWidget * window);
    applyOverlayTitleBar(this);
#endif
    setContent(new QWidget);
    // Whatever waits for another program's lock, up to five seconds pass before it succeeds or fails:
    // said at once, so that the wait is not taken for a hang.
    connect(m_storage, &Storage::lockWaitChanged, this, [this](bool waiting) {
        if (waiting)
            notify(this, texts::errors::databaseWaiting(), NotifyLevel::Warn);
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::setContent(QWidget *content)
{
    if (QWidget *old = takeCentralWidget())
        old->deleteLater();
    setCentralWidget(content);
}

SessionGate *MainWindow::openSessionGate()
{
    auto *gate = new SessionGate(m_storage, m_router, this);
    setContent(gate);
    return gate;
}

SessionGate *MainWindow::sessionGate() const
{
    return qobject_cast<SessionGate *>(centralWidget());
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    QApplication::alert(this);
}
