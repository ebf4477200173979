#pragma once

#include "gui/kit/popups/modal.h"

class Field;
class TextInput;

// Asks for the account service's address when neither settings.ini nor the build names one (an
// installed copy on its first start). The address is checked by the same rules as every request
// (https://, or http:// only on this machine) and kept in settings.ini. Closing it without an
// address leaves the sign-in screen as it is: offline sign-in still works for known users.
class ServiceAddressDialog : public Modal {
    Q_OBJECT
public:
    explicit ServiceAddressDialog(QWidget *owner);

    TextInput *addressInput() const { return m_input; }
    void submit();

Q_SIGNALS:
    void stored(const QString &address);

private:
    Field *m_field;
    TextInput *m_input;
};
