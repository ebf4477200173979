/*
 * Lets the user choose between a local data file and a database server, test the server and save
 * the choice. The constructor builds the widgets, then showChoice() fills them from the stored
 * EngineChoice. From then on the state lives in the fields, m_caFile and m_onFile:
 * updateVisibility() derives from them what is shown, and choice() reads the fields back. check(),
 * save() and moveShop() start from choice() and go on only when fieldsUsable() finds nothing
 * wrong. check() connects on a pool thread, while moveShop() leaves the copying to
 * ShopTransferDialog and calls save() when that succeeds.
 */
#include "gui/settings/database_panel.h"

#include "core/base/app_error.h"
#include "core/base/texts.h"
#include "core/storage/queued_call.h"
#include "core/storage/storage.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/segmented_control.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/file_chooser.h"
#include "gui/settings/settings_parts.h"
#include "gui/settings/shop_transfer_dialog.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Codes of the two segmented controls' options. The code tests for kServer and kUnchecked, so any
// other value counts as the file and as a checked certificate.
const QString kFile = QStringLiteral("file");
const QString kServer = QStringLiteral("server");
const QString kChecked = QStringLiteral("checked");
const QString kUnchecked = QStringLiteral("unchecked");

TextInput *textInput(const char *name, QWidget *parent)
{
    auto *input = new TextInput(parent);
    input->setObjectName(QString::fromLatin1(name));
    return input;
}

// The label starts empty; its "tone" property is what setStatus() later changes on the status
// label.
QLabel *wrappedLabel(const char *name, QWidget *parent, const char *tone = "muted")
{
    QLabel *label = settings_parts::mutedLabel(QString(), parent, true);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setProperty("tone", QString::fromLatin1(tone));
    return label;
}

} // namespace

DatabasePanel::DatabasePanel(bool editable, QWidget *parent)
    : QWidget(parent)
    , m_editable(editable)
{
    setObjectName(QStringLiteral("databasePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gapLg);

    m_engine = new SegmentedControl(this);
    m_engine->setObjectName(QStringLiteral("engineChoice"));
    m_engine->setLabel(texts::engineTab::engineLabel());
    m_engine->setOptions({ { kFile, texts::engineTab::file() }, { kServer, texts::engineTab::server() } });
    layout->addWidget(new Field(texts::engineTab::engineLabel(), m_engine, this));
    m_engineHint = wrappedLabel("engineHint", this);
    layout->addWidget(m_engineHint);

    // The server's fields and TLS settings share this one parent, so updateVisibility() hides them
    // together when the file is chosen. It has to exist before the two build calls below, which
    // parent their widgets to it.
    m_serverBox = new QWidget(this);
    m_serverBox->setObjectName(QStringLiteral("serverBox"));
    auto *serverLayout = new QVBoxLayout(m_serverBox);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    serverLayout->setSpacing(Theme::gapLg);
    buildServerFields(serverLayout);
    buildTls(serverLayout);
    layout->addWidget(m_serverBox);
    // Added to the outer layout rather than the server box, so that saving stays possible when the
    // file is chosen.
    buildActions(layout);

    connect(m_engine, &SegmentedControl::valueChanged, this, &DatabasePanel::updateVisibility);
    connect(m_host, &TextInput::textChanged, this, &DatabasePanel::updateVisibility);
    connect(m_tls, &SegmentedControl::valueChanged, this, &DatabasePanel::updateVisibility);
    // Comes after all the build calls, because it writes to the controls they create.
    showChoice(engineChoice::load());
    // findChildren() searches the whole tree, so this reaches the nested server and certificate
    // controls too, and must run once everything is built. Labels are left alone: a panel that is
    // not editable can still be read.
    for (QWidget *input : findChildren<QWidget *>())
        if (qobject_cast<TextInput *>(input) || qobject_cast<SegmentedControl *>(input)
            || qobject_cast<Button *>(input))
            input->setEnabled(m_editable);
}

void DatabasePanel::buildServerFields(QVBoxLayout *layout)
{
    m_host = textInput("serverHost", m_serverBox);
    m_port = textInput("serverPort", m_serverBox);
    // The validator limits what can be typed, but the box can still be left empty; choice() turns
    // that into port 0.
    m_port->lineEdit()->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->lineEdit()->setMaxLength(5);
    m_database = textInput("serverDatabase", m_serverBox);
    m_user = textInput("serverUser", m_serverBox);
    m_password = textInput("serverPassword", m_serverBox);
    m_password->lineEdit()->setEchoMode(QLineEdit::Password);
    // A password field is left to password tools, which type in bursts too; this one is guarded from
    // the scanner all the same, since a code typed into it would become the server's password.
    m_password->lineEdit()->setProperty("scanGuarded", true);

    m_hostField = new Field(texts::engineTab::host(), m_host, m_serverBox);
    m_hostField->setHint(texts::engineTab::hostHint());
    m_portField = new Field(texts::engineTab::port(), m_port, m_serverBox);
    m_databaseField = new Field(texts::engineTab::database(), m_database, m_serverBox);
    m_userField = new Field(texts::engineTab::user(), m_user, m_serverBox);
    m_passwordField = new Field(texts::engineTab::password(), m_password, m_serverBox);
    // Each field is named after its control: "serverHost" gives "serverHostField".
    for (Field *field : { m_hostField, m_portField, m_databaseField, m_userField, m_passwordField })
        field->setObjectName(field->control()->objectName() + QStringLiteral("Field"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Theme::gap);
    grid->setVerticalSpacing(Theme::gapMd);
    grid->addWidget(m_hostField, 0, 0, Qt::AlignTop);
    grid->addWidget(m_portField, 0, 1, Qt::AlignTop);
    grid->addWidget(m_databaseField, 1, 0, Qt::AlignTop);
    grid->addWidget(m_userField, 1, 1, Qt::AlignTop);
    grid->addWidget(m_passwordField, 2, 0, Qt::AlignTop);
    // The columns share the width about 3 to 2, which gives the address, database and password
    // more room than the port and user.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    layout->addLayout(grid);
    // fieldsUsable() marks one field at a time, and the mark may concern a different field from
    // the one being edited. Any edit makes the last verdict stale, so all five are cleared.
    for (TextInput *input : { m_host, m_port, m_database, m_user, m_password })
        connect(input, &TextInput::textEdited, this, [this] {
            for (Field *field : { m_hostField, m_portField, m_databaseField, m_userField, m_passwordField })
                field->setError({});
        });
}

void DatabasePanel::buildTls(QVBoxLayout *layout)
{
    // This note and the TLS box below take turns: updateVisibility() shows the note for a local
    // host and the box for any other.
    m_localNote = wrappedLabel("tlsLocal", m_serverBox);
    m_localNote->setText(texts::engineTab::tlsLocal());
    layout->addWidget(m_localNote);

    m_tlsBox = new QWidget(m_serverBox);
    m_tlsBox->setObjectName(QStringLiteral("tlsBox"));
    auto *tlsLayout = new QVBoxLayout(m_tlsBox);
    tlsLayout->setContentsMargins(0, 0, 0, 0);
    tlsLayout->setSpacing(Theme::gapMd);
    m_tls = new SegmentedControl(m_tlsBox);
    m_tls->setObjectName(QStringLiteral("tlsChoice"));
    m_tls->setLabel(texts::engineTab::tlsLabel());
    m_tls->setOptions(
        { { kChecked, texts::engineTab::tlsChecked() }, { kUnchecked, texts::engineTab::tlsUnchecked() } });
    tlsLayout->addWidget(new Field(texts::engineTab::tlsLabel(), m_tls, m_tlsBox));
    m_warning = wrappedLabel("tlsWarning", m_tlsBox, "warn");
    m_warning->setText(texts::engineTab::uncheckedWarning());
    tlsLayout->addWidget(m_warning);

    // A Field takes a single control, so the path label and its two buttons are wrapped in one
    // widget.
    m_caRow = new QWidget(m_tlsBox);
    auto *caRow = new QHBoxLayout(m_caRow);
    caRow->setContentsMargins(0, 0, 0, 0);
    caRow->setSpacing(Theme::gap);
    m_caLabel = new QLabel(m_caRow);
    m_caLabel->setObjectName(QStringLiteral("caFile"));
    m_caLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_chooseCa = new Button(Button::Variant::Secondary, texts::engineTab::chooseCa(), m_caRow);
    m_chooseCa->setObjectName(QStringLiteral("chooseCa"));
    m_systemCa = new Button(Button::Variant::Ghost, texts::engineTab::useSystemCa(), m_caRow);
    m_systemCa->setObjectName(QStringLiteral("systemCa"));
    caRow->addWidget(m_caLabel, 1);
    caRow->addWidget(m_chooseCa);
    caRow->addWidget(m_systemCa);
    m_caField = new Field(texts::engineTab::caFile(), m_caRow, m_tlsBox);
    tlsLayout->addWidget(m_caField);
    layout->addWidget(m_tlsBox);

    connect(m_chooseCa, &QAbstractButton::clicked, this, [this] {
        const QString path
            = FileChooser::openFile(this, texts::engineTab::caFile(), texts::engineTab::caFilter());
        // With no path chosen, the certificate file picked earlier stays in force.
        if (path.isEmpty())
            return;
        m_caFile = path;
        updateVisibility();
    });
    // An empty m_caFile stands for the system's authorities, so clearing it is all that is needed.
    // It is a plain string without a change signal, hence the explicit updateVisibility() here and
    // after choosing a file.
    connect(m_systemCa, &QAbstractButton::clicked, this, [this] {
        m_caFile.clear();
        updateVisibility();
    });
}

void DatabasePanel::buildActions(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::gap);
    m_check = new Button(Button::Variant::Secondary, texts::engineTab::check(), this);
    m_check->setObjectName(QStringLiteral("checkConnection"));
    m_save = new Button(Button::Variant::Primary, texts::engineTab::save(), this);
    m_save->setObjectName(QStringLiteral("saveEngine"));
    m_move = new Button(Button::Variant::Secondary, texts::shopTransfer::moveButton(), this);
    m_move->setObjectName(QStringLiteral("moveShop"));
    row->addWidget(m_save);
    row->addWidget(m_check);
    row->addWidget(m_move);
    row->addStretch(1);
    layout->addLayout(row);
    // Both status labels stay hidden until setStatus() has something to put in them.
    m_status = wrappedLabel("engineStatus", this);
    m_status->hide();
    layout->addWidget(m_status);
    m_statusDetail = wrappedLabel("engineStatusDetail", this);
    m_statusDetail->hide();
    layout->addWidget(m_statusDetail);
    // Clicks only: the panel's fields answer no Enter, so a scanner's Enter can neither save nor check.
    connect(m_check, &QAbstractButton::clicked, this, &DatabasePanel::check);
    connect(m_save, &QAbstractButton::clicked, this, &DatabasePanel::save);
    connect(m_move, &QAbstractButton::clicked, this, &DatabasePanel::moveShop);
}

void DatabasePanel::showChoice(const EngineChoice &choice)
{
    const bool server = choice.engine == EngineChoice::Engine::Server;
    // Remembers the engine that is saved, not the one selected in the control; only save() changes
    // it afterwards. The button for moving the shop depends on the difference between the two.
    m_onFile = !server;
    m_engine->setValue(server ? kServer : kFile);
    m_host->setText(choice.server.host);
    m_port->setText(QString::number(choice.server.port));
    m_database->setText(choice.server.database);
    m_user->setText(choice.server.user);
    m_tls->setValue(choice.tls == EngineChoice::Tls::Unchecked ? kUnchecked : kChecked);
    m_caFile = choice.caFile;
    // Whether a password is kept is said; the password itself is never shown again.
    if (server && passwordFile::holds(engineChoice::passwordFilePath(), choice.server))
        m_passwordField->setHint(texts::engineTab::passwordKept());
    // Called directly because m_caFile was set after the controls, and no signal reports its
    // change.
    updateVisibility();
}

// Reads the fields without judging them; fieldsUsable() does that. Host, database and user are
// trimmed. The password is not part of the choice: callers take it from its box untrimmed, since
// spaces may belong to it.
EngineChoice DatabasePanel::choice() const
{
    EngineChoice choice;
    choice.engine = m_engine->value() == kServer ? EngineChoice::Engine::Server : EngineChoice::Engine::File;
    choice.server.host = m_host->text().trimmed();
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    // Text that is no number becomes 0, which lies outside the port range of 1 to 65535. So " 5432
    // " gives 5432 and an empty box gives 0.
    choice.server.port = ok ? port : 0;
    choice.server.database = m_database->text().trimmed();
    choice.server.user = m_user->text().trimmed();
    choice.tls = m_tls->value() == kUnchecked ? EngineChoice::Tls::Unchecked : EngineChoice::Tls::Checked;
    choice.caFile = m_caFile;
    return choice;
}

// The one place that decides which parts show. It works everything out afresh from the current
// values, so it can be called at any time and in any order with other changes.
void DatabasePanel::updateVisibility()
{
    const bool server = m_engine->value() == kServer;
    m_engineHint->setText(server ? texts::engineTab::serverHint() : texts::engineTab::fileHint());
    m_serverBox->setVisible(server);
    m_check->setVisible(server);
    // Moving makes sense only while the saved choice is still the file and a server is selected.
    // Once a server has been saved, m_onFile is false and the button goes.
    m_move->setVisible(server && m_onFile && m_editable);
    const bool local = engineChoice::isLocal(m_host->text().trimmed());
    m_localNote->setVisible(local);
    m_tlsBox->setVisible(!local);
    const bool checked = m_tls->value() != kUnchecked;
    m_warning->setVisible(!checked);
    m_caLabel->setText(
        m_caFile.isEmpty() ? texts::engineTab::caSystem() : QDir::toNativeSeparators(m_caFile));
    m_caField->setVisible(checked);
    // Offered only when there is a chosen file to give up in favour of the system's authorities.
    m_systemCa->setVisible(checked && !m_caFile.isEmpty());
}

// Splits at the first colon followed by a space: "A: B:\n C" shows "A" above and "B: C" below, as
// simplified() folds the line break. A colon without a space, as in "host:5432", does not split.
// Empty text hides both labels.
void DatabasePanel::setStatus(const QString &text, const char *tone)
{
    // The shop's words in the tone; the server's own after a colon, as one muted paragraph under them.
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    m_status->setText(colon < 0 ? text : text.left(colon));
    m_status->setProperty("tone", QString::fromLatin1(tone));
    // Qt does not reapply a style sheet when a dynamic property changes; without unpolish and
    // polish the label would keep its former tone.
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
    m_status->setVisible(!text.isEmpty());
    m_statusDetail->setText(colon < 0 ? QString() : text.mid(colon + 2).simplified());
    m_statusDetail->setVisible(!m_statusDetail->text().isEmpty());
}

// Reports at most one problem, and one in the choice goes before one in the password. The password
// is judged as typed in its box, even when the box is empty.
bool DatabasePanel::fieldsUsable(const EngineChoice &choice)
{
    const QString wrong = engineChoice::problem(choice);
    const QString password = engineChoice::passwordProblem(m_password->text());
    if (wrong.isEmpty() && password.isEmpty())
        return true;
    // problem() returns a text, not a field, so the field is found by comparing texts; a new kind
    // of problem needs a branch here. The password field doubles as "no match": if a problem was
    // found and this is still the value, the message goes to the status line instead.
    Field *at = m_passwordField;
    if (wrong == texts::engineTab::badHost())
        at = m_hostField;
    else if (wrong == texts::engineTab::badPort())
        at = m_portField;
    else if (wrong == texts::engineTab::badDatabase())
        at = m_databaseField;
    else if (wrong == texts::engineTab::badUser())
        at = m_userField;
    if (!wrong.isEmpty() && at == m_passwordField) {
        setStatus(wrong, "danger"); // the certificate file, which has no field of its own
        return false;
    }
    at->setError(wrong.isEmpty() ? password : wrong);
    return false;
}

void DatabasePanel::check()
{
    const EngineChoice chosen = choice();
    // fieldsUsable() stands last because it marks fields: a click during a running check, or with
    // the file selected, returns before anything is marked.
    if (m_checking || !m_editable || chosen.engine != EngineChoice::Engine::Server || !fieldsUsable(chosen))
        return;
    // The button stays enabled while the check runs (a second click waits for it): a disabled button
    // would pass the focus on to "Сохранить".
    m_checking = true;
    setStatus(texts::engineTab::checking(), "muted");
    // The choice and the password are copied before the thread starts. The worker uses only these
    // copies, so the fields can be edited meanwhile without affecting the check.
    const engineChoice::Credentials credentials { engineChoice::passwordFilePath(), m_password->text() };
    // The panel may be destroyed while the connection is being tried; the QPointer then becomes
    // null instead of dangling.
    const QPointer<DatabasePanel> self(this);
    QThreadPool::globalInstance()->start([self, chosen, credentials] {
        QString failure;
        // An exception escaping a pool task would end the program, so both kinds are turned into
        // text here. An empty failure means the connection succeeded.
        try {
            engineChoice::checkConnection(chosen, credentials);
        } catch (const AppError &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // Widgets may be touched only in the window's thread, so the result is handed back to the
        // panel. m_checking is cleared there too; until then check() and moveShop() return at
        // once.
        queuedCall(self, [failure](DatabasePanel *panel) {
            panel->m_checking = false;
            const bool ok = failure.isEmpty();
            panel->setStatus(ok ? texts::engineTab::connected() : failure, ok ? "accent" : "danger");
            Q_EMIT panel->checked(ok, ok ? texts::engineTab::connected() : failure);
        });
    });
}

bool DatabasePanel::save()
{
    const EngineChoice chosen = choice();
    if (!m_editable || !fieldsUsable(chosen))
        return false;
    try {
        // The password is written before the choice, so if that fails the stored choice is left as
        // it was. An empty box writes nothing, which lets the other settings be changed without
        // typing the password again.
        if (chosen.engine == EngineChoice::Engine::Server && !m_password->text().isEmpty())
            passwordFile::store(engineChoice::passwordFilePath(), chosen.server, m_password->text());
        engineChoice::store(chosen);
    } catch (const AppError &e) {
        setStatus(texts::engineTab::notSaved(e.message()), "danger");
        return false;
    }
    if (!m_password->text().isEmpty()) {
        m_password->setText({});
        m_passwordField->setHint(texts::engineTab::passwordKept());
    }
    // Must precede updateVisibility(), which reads it: after a server is saved, the button for
    // moving the shop disappears.
    m_onFile = chosen.engine == EngineChoice::Engine::File;
    updateVisibility();
    setStatus(texts::engineTab::savedAtNextStart(), "accent");
    Q_EMIT saved();
    return true;
}

// Takes the same conditions as check(), so no move starts while a connection is being tried. The
// dialog gets the path of the local database file and a connection string built from the fields as
// they are now.
void DatabasePanel::moveShop()
{
    const EngineChoice chosen = choice();
    if (m_checking || !m_editable || chosen.engine != EngineChoice::Engine::Server || !fieldsUsable(chosen))
        return;
    const engineChoice::Credentials credentials { engineChoice::passwordFilePath(), m_password->text() };
    auto *dialog = new ShopTransferDialog(window(), ShopTransferDialog::Direction::ToServer,
        Storage::defaultDatabasePath(), engineChoice::connectionString(chosen, credentials));
    // Only a whole copy switches the till over; the password typed for it is kept with the choice.
    connect(dialog, &ShopTransferDialog::finished, this, [this](bool ok) {
        // If the copy fails, nothing is saved and the till keeps its file. With this panel as the
        // connection's context, Qt drops the connection when the panel is destroyed, so save()
        // cannot run on a dead one.
        if (ok)
            save();
    });
    // open() returns at once; the outcome arrives later through finished, which is why it is
    // connected first.
    dialog->open();
}
