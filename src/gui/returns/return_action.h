#pragma once

#include "gui/returns/return_drawer.h"
#include "gui/shell/page_context.h"

#include <QPointer>
#include <QWidget>

class Button;

// The cash desk's way to a return: a "Возврат" button with its key cap for the page head, and the key
// itself (F6) anywhere in the window outside a dialog. Either opens the return drawer over the page.
class ReturnAction : public QObject {
    Q_OBJECT
public:
    ReturnAction(const PageContext &context, QWidget *page);
    ~ReturnAction() override;

    Button *button() const { return m_button; }
    ReturnDrawer *drawer() const { return m_drawer; }
    void open();

Q_SIGNALS:
    // A return was stored; stock changed.
    void posted(qint64 returnId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close();

    PageContext m_context;
    QWidget *m_page;
    Button *m_button;
    QPointer<ReturnDrawer> m_drawer;
};
