#pragma once

#include "core/accounts/session.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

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
    // A problem found before anyone signed in (the shop's file cannot be read), on the error line.
    void showStartProblem(const QString &text) { setError(text); }

    // Checks the form and, when it passes, signs in or registers.
    void submit();
    // Stops waiting for the account service (Escape or "Отмена" while busy); the form stays filled.
    // Once the service has answered, the local step finishes and cannot be stopped.
    void cancel();
    void focusFirstField();

    // Published for tests and for the window's keyboard handling.
    TextInput *emailInput() const { return m_email; }
    TextInput *passwordInput() const { return m_password; }
    TextInput *displayNameInput() const { return m_displayName; }
    TextInput *shopNameInput() const { return m_shopName; }
    SelectInput *businessTypeInput() const { return m_businessType; }
    Button *submitButton() const { return m_submit; }
    Button *switchButton() const { return m_switch; }
    Button *cancelButton() const { return m_cancel; }
    QWidget *card() const { return m_card; }

Q_SIGNALS:
    void signedIn(const Session &session);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *buildCard();
    void buildFields(QVBoxLayout *layout);
    void buildActions(QVBoxLayout *layout);
    void connectInputs();
    // Marks each failing field with its message; true when everything shown passes.
    bool validate();
    void setBusy(bool busy);
    void onStep(int step);
    // Moves the focus off a control that is about to be hidden or disabled, so that Qt does not pass
    // it on as if the user had pressed Tab.
    void keepFocusFrom(QWidget *leaving);
    void setError(const QString &text);
    void refreshMode();
    void placeCard();

    Storage *m_storage;
    Mode m_mode = Mode::Login;
    bool m_busy = false;
    bool m_offline = false; // this attempt fell back to the local check
    // The running attempt's context: destroying it aborts the request and drops its answer.
    QPointer<QObject> m_attempt;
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
    Button *m_cancel;
};
