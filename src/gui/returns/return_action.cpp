#include "gui/returns/return_action.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/dialog_layer.h"
#include "gui/returns/return_drawer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReturnAction, "qelbo.return")

ReturnAction::ReturnAction(const PageContext &context, QWidget *page)
    : QObject(page)
    , m_context(context)
    , m_page(page)
{
    m_button = new Button(texts::returnScreen::action(), page);
    m_button->setObjectName(QStringLiteral("returnAction"));
    m_button->setKeyHint({ texts::returnScreen::actionKey() });
    connect(m_button, &QPushButton::clicked, this, &ReturnAction::open);
    qApp->installEventFilter(this);
}

ReturnAction::~ReturnAction()
{
    qApp->removeEventFilter(this);
    // The drawer lives in the window, which may be taking its children apart already (the page goes
    // first when the window closes); left to a later deletion, its scan field would outlive the
    // popovers it removes.
    delete m_drawer.data();
}

void ReturnAction::open()
{
    if (m_drawer)
        return;
    m_drawer = new ReturnDrawer(m_context.storage, m_page, m_context.session);
    connect(m_drawer, &Overlay::closeRequested, this, &ReturnAction::close);
    connect(m_drawer, &ReturnDrawer::posted, this, &ReturnAction::posted);
    m_drawer->open();
    qCInfo(lcReturnAction) << "return drawer opened";
}

void ReturnAction::close()
{
    if (!m_drawer)
        return;
    ReturnDrawer *drawer = m_drawer;
    m_drawer = nullptr;
    drawer->hide();
    drawer->deleteLater();
}

bool ReturnAction::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F6 || key->modifiers() != Qt::NoModifier)
        return false;
    if (!pressedOnPage(m_page, watched))
        return false;
    event->accept();
    open();
    return true;
}
