#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "gui/kit/style/theme.h"

class QLabel;
class QTimer;

enum class NotifyLevel { Info, Warn, Error };

// One notification card of the ToastHost. It counts down its own lifetime, which can be paused.
class Toast : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 8; // room for the shadow around the card
    static constexpr int cardWidth = 356;

    Toast(const QString &text, NotifyLevel level, int lifetimeMs, QWidget *parent);

    QString text() const;
    NotifyLevel level() const { return m_level; }
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    // Time left before the toast ends, in milliseconds.
    int remaining() const;
    // Height of the whole widget (card plus shadow room) at the fixed width.
    int naturalHeight() const;

Q_SIGNALS:
    void expired(Toast *toast);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString iconName() const;
    Token iconToken() const;

    NotifyLevel m_level;
    QLabel *m_label;
    QTimer *m_timer;
    int m_remaining;
    bool m_paused = false;
};
