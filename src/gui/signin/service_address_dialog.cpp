/*
 * Builds a dialog with one address line and hands what is typed there to the account settings.
 * Enter in the line and the save button both lead to submit, which checks the text, calls
 * storeAccountServiceAddress and emits stored only when that call did not throw. A refusal stays
 * inside the dialog as the field's error, so the user can correct the same text.
 */
#include "gui/signin/service_address_dialog.h"

#include "core/accounts/account_error.h"
#include "core/accounts/account_service.h"
#include "core/base/texts.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"

#include <QLineEdit>

ServiceAddressDialog::ServiceAddressDialog(QWidget *owner)
    : Modal(owner, texts::auth::serviceAddressTitle())
{
    setObjectName(QStringLiteral("serviceAddressDialog"));
    setBodyText(texts::auth::serviceAddressText());
    m_input = new TextInput(this);
    m_input->setObjectName(QStringLiteral("serviceAddress"));
    m_input->setPlaceholderText(QStringLiteral("https://"));
    m_field = new Field(texts::auth::serviceAddress(), m_input, this);
    addBodyWidget(m_field);
    connect(m_input->lineEdit(), &QLineEdit::returnPressed, this, &ServiceAddressDialog::submit);
    // textEdited comes from the user's typing and not from setText, so a message goes away as soon
    // as the text is being corrected.
    connect(m_input->lineEdit(), &QLineEdit::textEdited, this, [this] { m_field->setError({}); });

    auto *cancel = new Button(texts::common::cancel(), this);
    cancel->setVariant(Button::Variant::Secondary);
    connect(cancel, &Button::clicked, this, &Overlay::closeRequested);
    addAction(cancel);
    auto *save = new Button(texts::common::save(), this);
    save->setObjectName(QStringLiteral("serviceAddressSave"));
    save->setVariant(Button::Variant::Primary);
    connect(save, &Button::clicked, this, &ServiceAddressDialog::submit);
    addAction(save);
    setFocusProxy(m_input->lineEdit());
}

void ServiceAddressDialog::submit()
{
    // Trimmed first, so a line of nothing but spaces counts as empty and an address pasted with
    // blanks around it is stored without them.
    const QString address = m_input->text().trimmed();
    if (address.isEmpty()) {
        m_field->setError(texts::forms::required());
        return;
    }
    try {
        storeAccountServiceAddress(address);
    } catch (const AppError &e) {
        m_field->setError(e.message());
        return;
    }
    Q_EMIT stored(address);
}
