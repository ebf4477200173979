#include "gui/signin/login_page.h"

#include "core/accounts/sign_in.h"
#include "core/base/form_validation.h"
#include "core/base/texts.h"
#include "gui/kit/display/card.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLogin, "qelbo.login")

namespace {

constexpr int kCardMaxWidth = 380;
constexpr int kSideRoom = 16;

const char *modeName(LoginPage::Mode mode)
{
    return mode == LoginPage::Mode::Login ? "login" : "register";
}

const char *kindName(AccountFailure::Kind kind)
{
    switch (kind) {
    case AccountFailure::Kind::Network:
        return "network";
    case AccountFailure::Kind::Account:
        return "refused";
    case AccountFailure::Kind::Other:
        break;
    }
    return "unexpected";
}

TextInput *textInput(QWidget *parent, const char *name)
{
    auto *input = new TextInput(parent);
    input->setObjectName(QString::fromLatin1(name));
    input->lineEdit()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    return input;
}

} // namespace

LoginPage::LoginPage(Storage *storage, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("loginPage"));
    QVBoxLayout *layout = buildCard();
    buildFields(layout);
    buildActions(layout);
    connectInputs();
    refreshMode();
}

// The card centred in a scroll area, so that a short window still reaches every field.
QVBoxLayout *LoginPage::buildCard()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    m_area = new QWidget(scroll);
    scroll->setWidget(m_area);
    m_area->installEventFilter(this);

    auto *card = new Card(true, m_area);
    card->setObjectName(QStringLiteral("loginCard"));
    m_card = card;
    QVBoxLayout *layout = card->contentLayout();

    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    m_title->setFont(Theme::pageTitleFont());
    layout->addWidget(m_title);
    // 18 px under the title, the gap elsewhere.
    layout->addSpacing(Theme::gap2xl - Theme::gap);
    return layout;
}

// Every field of both modes; refreshMode() shows those of the current one.
void LoginPage::buildFields(QVBoxLayout *layout)
{
    m_displayName = textInput(m_card, "displayName");
    m_displayNameField = new Field(texts::auth::displayName(), m_displayName, m_card);
    layout->addWidget(m_displayNameField);

    m_shopName = textInput(m_card, "shopName");
    m_shopNameField = new Field(texts::auth::shopName(), m_shopName, m_card);
    layout->addWidget(m_shopNameField);

    m_businessType = new SelectInput(m_card);
    m_businessType->setObjectName(QStringLiteral("businessType"));
    QList<SelectOption> types;
    for (const texts::CodeText &t : texts::businessTypes::entries())
        types << SelectOption { t.code, t.text, t.code != QLatin1String("bookshop") };
    m_businessType->setOptions(types);
    m_businessType->setValue(QStringLiteral("bookshop"));
    m_businessTypeField = new Field(texts::auth::businessType(), m_businessType, m_card);
    m_businessTypeField->setHint(texts::auth::onlyBookshop());
    layout->addWidget(m_businessTypeField);

    m_email = textInput(m_card, "email");
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailField = new Field(texts::auth::email(), m_email, m_card);
    layout->addWidget(m_emailField);

    m_password = textInput(m_card, "password");
    m_password->lineEdit()->setEchoMode(QLineEdit::Password);
    m_passwordField = new Field(texts::auth::password(), m_password, m_card);
    layout->addWidget(m_passwordField);

    m_error = new QLabel(m_card);
    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->setProperty("tone", QStringLiteral("danger"));
    m_error->setFont(Theme::smallFont());
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();
    layout->addWidget(m_error);
}

// Submit, the switch between the modes (or Cancel while an attempt runs) and the offline note.
void LoginPage::buildActions(QVBoxLayout *layout)
{
    m_submit = new Button(Button::Variant::Primary, QString(), m_card);
    m_submit->setObjectName(QStringLiteral("loginSubmit"));
    m_submit->setSize(Button::Size::Lg);
    m_submit->setBlock(true);
    layout->addWidget(m_submit);

    m_switch = new Button(Button::Variant::Link, QString(), m_card);
    m_switch->setObjectName(QStringLiteral("loginSwitch"));
    layout->addWidget(m_switch, 0, Qt::AlignHCenter);
    // Takes the switch's place while an attempt runs: a link of the same height, so nothing moves.
    m_cancel = new Button(Button::Variant::Link, texts::signin::cancel(), m_card);
    m_cancel->setObjectName(QStringLiteral("loginCancel"));
    m_cancel->hide();
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);

    auto *note = new QLabel(texts::auth::offlineNote(), m_card);
    note->setObjectName(QStringLiteral("loginNote"));
    note->setProperty("tone", QStringLiteral("muted"));
    note->setFont(Theme::smallFont());
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    layout->addWidget(note);

    connect(m_submit, &Button::clicked, this, &LoginPage::submit);
    connect(m_cancel, &Button::clicked, this, &LoginPage::cancel);
    connect(m_switch, &Button::clicked, this, [this] {
        setMode(m_mode == Mode::Login ? Mode::Register : Mode::Login);
        // Typing goes on in the form, not on the link that just vanished under the cursor.
        focusFirstField();
    });
}

void LoginPage::connectInputs()
{
    // Enter in any text box submits, as in every sign-in form.
    const QList<QPair<TextInput *, Field *>> inputs { { m_displayName, m_displayNameField },
        { m_shopName, m_shopNameField }, { m_email, m_emailField }, { m_password, m_passwordField } };
    for (const auto &[input, field] : inputs) {
        connect(input, &TextInput::returnPressed, this, &LoginPage::submit);
        // A field's complaint goes as soon as the user starts putting it right, and the card shrinks
        // with it at once instead of spreading its content over the old height.
        connect(input, &TextInput::textEdited, this, [this, field = field] {
            if (field->error().isEmpty())
                return;
            field->setError(QString());
            placeCard();
        });
    }
}

void LoginPage::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    refreshMode();
}

void LoginPage::refreshMode()
{
    const bool reg = m_mode == Mode::Register;
    m_title->setText(
        texts::appName() + QStringLiteral(" · ") + (reg ? texts::auth::register_() : texts::auth::login()));
    m_displayNameField->setVisible(reg);
    m_shopNameField->setVisible(reg);
    m_businessTypeField->setVisible(reg);
    if (m_busy)
        m_submit->setText(reg ? texts::signin::busyRegister() : texts::signin::busyLogin());
    else
        m_submit->setText(reg ? texts::auth::submitRegister() : texts::auth::submitLogin());
    m_switch->setText(reg ? texts::auth::toLogin() : texts::auth::toRegister());
    placeCard();
}

QString LoginPage::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void LoginPage::focusFirstField()
{
    if (m_mode == Mode::Register)
        m_displayName->setFocus(Qt::OtherFocusReason);
    else
        m_email->setFocus(Qt::OtherFocusReason);
}

bool LoginPage::validate()
{
    struct Check {
        Field *field;
        TextInput *input;
        QString message;
    };
    QList<Check> checks;
    if (m_mode == Mode::Register) {
        checks << Check { m_displayNameField, m_displayName,
            formValidation::required(m_displayName->text()) };
        checks << Check { m_shopNameField, m_shopName, formValidation::required(m_shopName->text()) };
    }
    checks << Check { m_emailField, m_email,
        formValidation::email(formValidation::sanitizeEmail(m_email->text())) };
    const QString password = m_password->text();
    QString passwordMessage = formValidation::required(password);
    if (passwordMessage.isEmpty())
        passwordMessage = formValidation::minLength(password, 6);
    checks << Check { m_passwordField, m_password, passwordMessage };

    TextInput *firstBad = nullptr;
    for (const Check &c : checks) {
        c.field->setError(c.message);
        if (!c.message.isEmpty() && !firstBad)
            firstBad = c.input;
    }
    // The fields of the other mode are not checked, so they must not keep an old complaint either.
    if (m_mode == Mode::Login) {
        m_displayNameField->setError(QString());
        m_shopNameField->setError(QString());
    }
    placeCard();
    if (firstBad) {
        firstBad->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void LoginPage::submit()
{
    if (m_busy || !validate())
        return;
    setError(QString());
    m_offline = false;
    // A new context per attempt: dropping it is how waiting is given up.
    delete m_attempt;
    m_attempt = new QObject(this);
    setBusy(true);

    const Mode mode = m_mode;
    auto onSession = [this](const Session &session) {
        setBusy(false);
        // Toasts belong to the window and outlive this screen, which its owner replaces now.
        if (m_offline)
            notify(this, texts::signin::offline(), NotifyLevel::Warn);
        Q_EMIT signedIn(session);
    };
    auto onError = [this, mode](const AccountFailure &failure) {
        // The log says what went wrong and where, never with what password.
        qCWarning(lcLogin).noquote() << modeName(mode) << "failed:" << kindName(failure.kind)
                                     << failure.message;
        switch (failure.kind) {
        case AccountFailure::Kind::Account:
            setError(failure.message);
            break;
        case AccountFailure::Kind::Network:
            setError(texts::auth::serverError());
            break;
        case AccountFailure::Kind::Other:
            setError(texts::auth::unexpectedError() + QStringLiteral(": ") + failure.message);
            break;
        }
        setBusy(false);
    };
    auto onStep = [this](SignInStep step) { this->onStep(int(step)); };

    const QString email = formValidation::sanitizeEmail(m_email->text());
    qCInfo(lcLogin) << modeName(mode) << "attempt";
    if (mode == Mode::Login) {
        login(*m_storage, email, m_password->text(), onSession, onError, m_attempt, onStep);
    } else {
        RegistrationForm form;
        form.email = email;
        form.password = m_password->text();
        form.displayName = m_displayName->text();
        form.shopName = m_shopName->text();
        form.businessType = m_businessType->value();
        registerAccount(*m_storage, form, onSession, onError, m_attempt, onStep);
    }
}

void LoginPage::onStep(int step)
{
    // The wait is over; what remains is local and short, and stopping it halfway would leave a
    // stored session behind a screen that says it gave up.
    keepFocusFrom(m_cancel);
    m_cancel->setEnabled(false);
    if (SignInStep(step) == SignInStep::CheckingOffline) {
        m_offline = true;
        qCInfo(lcLogin) << "service unreachable, checking the local verifier";
    }
}

void LoginPage::cancel()
{
    if (!m_busy || !m_cancel->isEnabled())
        return;
    qCInfo(lcLogin) << modeName(m_mode) << "cancelled";
    // Destroying the context aborts the request; no answer comes back to this screen.
    delete m_attempt;
    setBusy(false);
}

void LoginPage::keepFocusFrom(QWidget *leaving)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == leaving || leaving->isAncestorOf(focus)))
        m_password->setFocus(Qt::OtherFocusReason);
}

void LoginPage::setBusy(bool busy)
{
    m_busy = busy;
    const bool reg = m_mode == Mode::Register;
    if (busy) {
        keepFocusFrom(m_submit);
        keepFocusFrom(m_switch);
        m_submit->setText(reg ? texts::signin::busyRegister() : texts::signin::busyLogin());
        m_cancel->setEnabled(true);
        m_switch->hide();
        m_cancel->show();
    } else {
        keepFocusFrom(m_cancel);
        m_submit->setText(reg ? texts::auth::submitRegister() : texts::auth::submitLogin());
        m_cancel->hide();
        m_switch->show();
    }
    m_submit->setEnabled(!busy);
    placeCard();
}

void LoginPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_busy) {
        event->accept();
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginPage::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    placeCard();
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area sizes its content after this page has been resized. The card is placed by
    // hand, so a change of what it holds (a line shown or hidden) arrives as a layout request to
    // the area; the card is fitted to its content again then too.
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeCard();
    return QWidget::eventFilter(watched, event);
}

void LoginPage::placeCard()
{
    // Centred across the window, with 12 % of the window's height above it.
    const int top = qRound(height() * 0.12);
    const int w = qMin(kCardMaxWidth, qMax(0, width() - 2 * kSideRoom));
    QLayout *layout = m_card->layout();
    layout->activate();
    const int h
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : layout->totalSizeHint().height();
    m_area->setMinimumHeight(top + h + kSideRoom);
    m_card->setGeometry((m_area->width() - w) / 2, top, w, h);
}
