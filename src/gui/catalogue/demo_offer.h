#pragma once

#include "core/demo/demo_shop.h"

#include <QWidget>

#include <optional>

class Button;
class QLabel;
class QProgressBar;
class Storage;

// Under the empty stock list of a new shop, for the owner: fills in a sample bookshop to look
// around in, or goes away. It is offered once: filling or dismissing it is kept in the settings
// table, and a catalogue that has any product (archived ones too) is never offered one. The
// filling runs on the storage thread, with its progress shown here, so the window keeps working.
class DemoOffer : public QWidget {
    Q_OBJECT
public:
    DemoOffer(Storage *storage, std::optional<qint64> userId, QWidget *parent = nullptr);

    // Nobody has answered yet and the catalogue is empty (known once the first check came back).
    bool isAvailable() const { return m_available; }
    bool isRunning() const { return m_running; }

    Button *fillButton() const { return m_fill; }
    Button *dismissButton() const { return m_dismiss; }
    QProgressBar *progressBar() const { return m_bar; }

    // The sample's size and seed; tests take a smaller one.
    void setShopOptions(const DemoShopOptions &options) { m_options = options; }

    void fill();
    void dismiss();

Q_SIGNALS:
    void availabilityChanged();
    // The sample shop is in the database: the list should load again.
    void filled();

private:
    void check();
    void setAvailable(bool available);
    void showRunning(bool running);

    Storage *m_storage;
    std::optional<qint64> m_userId;
    DemoShopOptions m_options;
    bool m_available = false;
    bool m_running = false;
    QWidget *m_choice;
    QWidget *m_progress;
    Button *m_fill;
    Button *m_dismiss;
    QLabel *m_hint;
    QLabel *m_status;
    QProgressBar *m_bar;
};
