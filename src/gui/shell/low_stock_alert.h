#pragma once

#include "gui/kit/popups/modal.h"

class Button;

// The reminder shown on entering the main layout when goods have fallen below their minimum. It closes
// itself; "Показать" also asks for the stock list filtered to those goods.
class LowStockAlert : public Modal {
    Q_OBJECT
public:
    LowStockAlert(qint64 count, QWidget *owner);

    Button *showButton() const { return m_show; }
    Button *closeButton() const { return m_close; }

Q_SIGNALS:
    void showRequested();

private:
    Button *m_close;
    Button *m_show;
};
