#pragma once

#include "core/storage/start_check.h"

#include <QWidget>

#include <optional>

class Button;
class Card;
class QLabel;
class QVBoxLayout;

// The screen of a start whose database file cannot be used: says what was found, looks (off the
// window's thread) for the newest copy that passes every check, and offers it, with its date and
// contents, or a new empty shop. Either choice first keeps the file aside under a dated name; the
// restored copy drops its signed-in session, so that the usual sign-in follows.
class StartRecovery : public QWidget {
    Q_OBJECT
public:
    StartRecovery(
        QString databasePath, QString backupsFolder, const StartCheck &check, QWidget *parent = nullptr);

    Button *restoreButton() const { return m_restore; }
    Button *newShopButton() const { return m_newShop; }
    QLabel *offerLabel() const { return m_offer; }
    QLabel *errorLabel() const { return m_error; }
    // Where the unusable file went; empty until a choice moved it.
    const QString &keptAside() const { return m_keptAside; }

Q_SIGNALS:
    // The search for a copy is over and its outcome shown.
    void searched();
    // True once the profile is ready to open (restored, or cleared for a new shop); false when the
    // user leaves.
    void finished(bool goOn);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Restore, a new shop and quit, in one row under the texts.
    void buildButtons(QVBoxLayout *layout, Card *card);
    void search();
    void showOffer(const std::optional<StartCheck::Offer> &offer);
    void restoreOffer();
    void startEmpty();
    bool keepAside();
    void fail(const QString &detail);
    void fitLabels();

    QString m_databasePath;
    QString m_backupsFolder;
    std::optional<StartCheck::Offer> m_found;
    QString m_keptAside;
    bool m_done = false;
    QLabel *m_offer;
    QLabel *m_error;
    Button *m_restore;
    Button *m_newShop;
    Button *m_quit;
};

// The start-up step before the storage and the copy at start: examines the database file and, when it
// needs the user's decision, shows the screen in a window of its own and waits for it. False when the
// user chose to leave.
bool settleDatabaseAtStart(const QString &databasePath, const QString &backupsFolder);
