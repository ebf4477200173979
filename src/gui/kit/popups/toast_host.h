#pragma once

#include "gui/kit/popups/toast.h"

#include <QPointer>
#include <QWidget>

// Shows the toasts of one window at its bottom centre: the newest in front, at most three visible with
// the older ones stacked behind it. Pointing at the stack spreads it out and pauses the visible toasts'
// timers. Each toast ends after its lifetime; one pushed out of sight by newer ones keeps counting and
// ends on its own time.
class ToastHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int lifetimeMs = 3500;
    static constexpr int maxVisible = 3;
    // A widget with this property set to true is never covered: the stack rises above it (a total
    // that an error toast is about).
    static constexpr const char *kKeepClear = "keepClearOfToasts";

    // The host of the widget's window, created on first use.
    static ToastHost *forWindow(QWidget *widget);
    // Shows a toast in the window of widget.
    static void notify(QWidget *widget, const QString &text, NotifyLevel level = NotifyLevel::Info);

    void post(const QString &text, NotifyLevel level = NotifyLevel::Info);
    // Every toast still alive, oldest first; the last maxVisible of them are shown.
    QList<Toast *> toasts() const;
    bool isExpanded() const { return m_expanded; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ToastHost(QWidget *window);
    void remove(Toast *toast);
    void relayout(bool animate = true);
    void setExpanded(bool expanded);
    // The top of the stack that would start at y, raised above every marked widget it would cover.
    static int clearOfMarked(QWidget *window, int x, int y, int hostHeight);

    QList<QPointer<Toast>> m_toasts;
    bool m_expanded = false;
};

// Shows a toast in the window of from: info for success, warn, error.
void notify(QWidget *from, const QString &text, NotifyLevel level = NotifyLevel::Info);
