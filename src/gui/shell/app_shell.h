#pragma once

#include "core/accounts/session.h"
#include "gui/shell/low_stock_alert.h"
#include "gui/tour/tour_overlay.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class Router;
class Sidebar;
class Storage;

// The main layout: the sidebar on the left and the screen of the current route beside it. It keeps
// the two roles apart (a cashier has no owner-only places, not even as routes), maps F1–F4 to the
// places from anywhere in the window (not while the tour runs: it holds the keyboard), and on entry
// either starts the first-run tour or reminds of goods running low.
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(Storage *storage, Router *router, const Session &session, QWidget *parent = nullptr);
    ~AppShell() override;

    const Session &session() const { return m_session; }
    bool owner() const;
    Sidebar *sidebar() const { return m_sidebar; }
    // The screen shown now.
    QWidget *page() const { return m_page; }
    LowStockAlert *lowStockAlert() const { return m_alert; }
    // Gives the keyboard to the screen: its main input, else the page area.
    void focusPage();

    // How long the stock list stands before the first-run tour starts over it, so that its controls
    // have been laid out and can be pointed at.
    static constexpr int kTourDelayMs = 300;

    // Opens the stock list and, kTourDelayMs later, runs the tour again whatever the stored mark says.
    void replayTour();

Q_SIGNALS:
    void signOutRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRoute();
    void enter();
    void showLowStock(qint64 count);

    Storage *m_storage;
    Router *m_router;
    Session m_session;
    Sidebar *m_sidebar;
    QScrollArea *m_area;
    QPointer<QWidget> m_page;
    QString m_pagePath;
    QPointer<LowStockAlert> m_alert;
    QPointer<TourOverlay> m_tour;
};
