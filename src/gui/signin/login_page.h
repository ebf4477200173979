#pragma once

#include "core/accounts/session.h"

#include <QWidget>

class Button;
class Field;
class QLabel;
class SelectInput;
class Storage;
class TextInput;

// What the window shows while nobody is signed in: one card for signing in and for registering a new
// shop. The form is checked before anything is sent; one attempt runs at a time; every failure ends in
// the error line with the form still filled.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Login, Register };

    explicit LoginPage(Storage *storage, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Keeps what was typed and the error line.
    void setMode(Mode mode);
    bool isBusy() const { return m_busy; }
    QString errorText() const;

    // Checks the form and, when it passes, signs in or registers.
    void submit();
    void focusFirstField();

    // Published for tests and for the window's keyboard handling.
    TextInput *emailInput() const { return m_email; }
    TextInput *passwordInput() const { return m_password; }
    TextInput *displayNameInput() const { return m_displayName; }
    TextInput *shopNameInput() const { return m_shopName; }
    SelectInput *businessTypeInput() const { return m_businessType; }
    Button *submitButton() const { return m_submit; }
    Button *switchButton() const { return m_switch; }

Q_SIGNALS:
    void signedIn(const Session &session);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Marks each failing field with its message; true when everything shown passes.
    bool validate();
    void setBusy(bool busy);
    void setError(const QString &text);
    void refreshMode();
    void placeCard();

    Storage *m_storage;
    Mode m_mode = Mode::Login;
    bool m_busy = false;
    QWidget *m_area;
    QWidget *m_card;
    QLabel *m_title;
    Field *m_displayNameField;
    Field *m_shopNameField;
    Field *m_businessTypeField;
    Field *m_emailField;
    Field *m_passwordField;
    TextInput *m_displayName;
    TextInput *m_shopName;
    SelectInput *m_businessType;
    TextInput *m_email;
    TextInput *m_password;
    QLabel *m_error;
    Button *m_submit;
    Button *m_switch;
};
