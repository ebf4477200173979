#pragma once

#include "core/storage/engine_choice.h"

#include <QWidget>

class Button;
class Field;
class QLabel;
class QVBoxLayout;
class SegmentedControl;
class TextInput;

// Where the shop's data live: this computer's file, or a database server with its address, user and
// password. "Проверить соединение" connects once off the window's thread and says how it went;
// "Сохранить" keeps the choice in settings.ini and the password in the profile's password file, and
// the choice takes effect at the next start. A server on another machine is reached over TLS with its
// certificate checked, against the system's authorities or a file the owner chooses; taking any
// certificate is a choice of its own, with a warning. Nothing is saved by Enter. The panel needs no
// database: the start on a server that is away shows it too.
class DatabasePanel : public QWidget {
    Q_OBJECT
public:
    explicit DatabasePanel(bool editable, QWidget *parent = nullptr);

    SegmentedControl *engineControl() const { return m_engine; }
    TextInput *hostInput() const { return m_host; }
    TextInput *portInput() const { return m_port; }
    TextInput *databaseInput() const { return m_database; }
    TextInput *userInput() const { return m_user; }
    TextInput *passwordInput() const { return m_password; }
    SegmentedControl *tlsControl() const { return m_tls; }
    QLabel *warningLabel() const { return m_warning; }
    // What the last check or save said; the server's own words, if any, in the label under it.
    QLabel *statusLabel() const { return m_status; }
    Button *checkButton() const { return m_check; }
    Button *saveButton() const { return m_save; }
    Button *chooseCaButton() const { return m_chooseCa; }
    // "Перенести данные на сервер": shown while the till still works on its file and the fields name a
    // server.
    Button *moveButton() const { return m_move; }

    // The choice as the fields show it.
    EngineChoice choice() const;
    // What "Сохранить" does; false when a field is wrong (said beside it) or nothing could be written.
    bool save();
    // What "Проверить соединение" does.
    void check();
    // What "Перенести данные на сервер" does: the till's file is copied onto the server the fields
    // name, and once the copy is whole the choice is saved, so that the next start works there.
    void moveShop();

Q_SIGNALS:
    // A check is over; message is "Соединение установлено" or why not.
    void checked(bool ok, const QString &message);
    void saved();

private:
    void buildServerFields(QVBoxLayout *layout);
    void buildTls(QVBoxLayout *layout);
    void buildActions(QVBoxLayout *layout);
    void showChoice(const EngineChoice &choice);
    void updateVisibility();
    void setStatus(const QString &text, const char *tone);
    // Says the first wrong field beside it; false when there is one.
    bool fieldsUsable(const EngineChoice &choice);

    bool m_editable;
    QString m_caFile;
    SegmentedControl *m_engine = nullptr;
    QLabel *m_engineHint = nullptr;
    QWidget *m_serverBox = nullptr;
    TextInput *m_host = nullptr;
    TextInput *m_port = nullptr;
    TextInput *m_database = nullptr;
    TextInput *m_user = nullptr;
    TextInput *m_password = nullptr;
    Field *m_hostField = nullptr;
    Field *m_portField = nullptr;
    Field *m_databaseField = nullptr;
    Field *m_userField = nullptr;
    Field *m_passwordField = nullptr;
    QWidget *m_tlsBox = nullptr;
    QLabel *m_localNote = nullptr;
    SegmentedControl *m_tls = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_caRow = nullptr;
    Field *m_caField = nullptr;
    QLabel *m_caLabel = nullptr;
    Button *m_chooseCa = nullptr;
    Button *m_systemCa = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_statusDetail = nullptr;
    Button *m_check = nullptr;
    Button *m_save = nullptr;
    Button *m_move = nullptr;
    bool m_checking = false;
    bool m_onFile = true; // the saved choice is this computer's file
};
