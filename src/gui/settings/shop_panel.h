#pragma once

#include "core/accounts/session.h"

#include <QWidget>

class Button;

// The shop's account data as the session has it (not editable here) and the way to see the tour again.
class ShopPanel : public QWidget {
    Q_OBJECT
public:
    explicit ShopPanel(const Session &session, QWidget *parent = nullptr);

    Button *replayButton() const { return m_replay; }

Q_SIGNALS:
    void tourReplayRequested();

private:
    Button *m_replay;
};
