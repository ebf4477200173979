/*
 * Runs a cycle of adding, reloading and showing for a list kept in the storage. submit() hands the
 * subclass's addition() to a storage job; when that is done, added() empties the form and calls
 * load(), and the rows come back through clearRows(), appendRow() and rowsShown(). A deletion also
 * ends in load(), so the table shows what was read rather than being patched in place. build()
 * must have run before any of these, as it makes the button, the model and the table.
 */
#include "gui/settings/named_list_panel.h"

#include "core/base/texts.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/settings_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

NamedListPanel::NamedListPanel(Storage *storage, NamedListShape shape, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_shape(std::move(shape))
{
    setObjectName(m_shape.panelName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);
}

TextInput *NamedListPanel::addTextBox(const QString &label, const QString &objectName, QWidget *parent)
{
    auto *box = new TextInput(parent);
    box->setObjectName(objectName);
    box->setPlaceholderText(label);
    box->lineEdit()->setAccessibleName(label);
    // Order counts: nameInput() is the first box in this list, and added() empties all of them.
    m_texts.append(box);
    return box;
}

void NamedListPanel::build(const QList<QWidget *> &parts, Qt::Alignment addAlignment)
{
    auto *form = new QHBoxLayout;
    form->setSpacing(Theme::gapSm);
    for (QWidget *part : parts)
        form->addWidget(part, part == parts.first() ? 1 : 0);
    m_add = new Button(Button::Variant::Primary, texts::common::add(), this);
    m_add->setObjectName(m_shape.addName);
    form->addWidget(m_add, 0, addAlignment);
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    layout->addLayout(form);

    // Two headings and a deleteRow give three columns, the last one without a heading, for the
    // buttons.
    QStringList headers = m_shape.headers;
    if (m_shape.deleteRow)
        headers.append(QString());
    m_model = new QStandardItemModel(0, int(headers.size()), this);
    m_model->setHorizontalHeaderLabels(headers);
    m_table = settings_parts::listTable(m_model, this);
    layout->addWidget(m_table);

    connect(m_add, &QPushButton::clicked, this, &NamedListPanel::submit);
    for (TextInput *box : std::as_const(m_texts))
        connect(box, &TextInput::returnPressed, this, &NamedListPanel::submit);
}

void NamedListPanel::followScheme()
{
    connect(Theme::instance(), &Theme::changed, this, &NamedListPanel::showAgain);
}

void NamedListPanel::listFailed(const QString &error)
{
    notify(this, texts::errors::listNotLoaded(error), NotifyLevel::Error);
}

void NamedListPanel::clearRows()
{
    m_model->removeRows(0, m_model->rowCount());
}

void NamedListPanel::appendRow(QList<QStandardItem *> cells, qint64 id, const QString &name)
{
    if (m_shape.deleteRow)
        cells.append(new QStandardItem);
    for (QStandardItem *cell : std::as_const(cells))
        cell->setEditable(false);
    m_model->appendRow(cells);
    if (!m_shape.deleteRow)
        return;
    // The row has to be in the model first, as the button is placed at an index: the new last row
    // and its last cell.
    Button *button = settings_parts::placeDeleteButton(m_table, m_model->rowCount() - 1,
        int(cells.size()) - 1, QStringLiteral("%1-%2").arg(m_shape.deletePrefix).arg(id), name);
    connect(button, &QPushButton::clicked, this, [this, id] { deleteRow(id); });
}

void NamedListPanel::rowsShown()
{
    // Comes after the last appendRow(), as the height follows the rows. Showing the rows again
    // after a colour change passes here too, so loaded() is emitted then as well.
    m_table->fitHeightToRows();
    Q_EMIT loaded();
}

// Return in a text box comes here as well as the button, so disabling the button is not enough and
// m_busy is checked too. A name of spaces counts as blank.
void NamedListPanel::submit()
{
    if (nameInput()->text().trimmed().isEmpty() || m_busy)
        return;
    // A double click must not add the thing twice: where names need not be unique nothing else
    // would stop it.
    m_busy = true;
    m_add->setEnabled(false);
    m_storage->run(
        this, addition(), [this] { added(); }, [this](const QString &error) { refused(error); });
}

void NamedListPanel::added()
{
    m_busy = false;
    m_add->setEnabled(true);
    for (TextInput *box : std::as_const(m_texts))
        box->setText(QString());
    load();
}

void NamedListPanel::refused(const QString &error)
{
    m_busy = false;
    m_add->setEnabled(true);
    const QString text = m_shape.nameTaken.isEmpty()
        ? texts::errors::notAdded(error)
        : settings_parts::additionRefused(error, m_shape.nameTaken);
    notify(this, text, NotifyLevel::Error);
}

void NamedListPanel::deleteRow(qint64 id)
{
    // The function pointer is copied into the job, which then needs nothing of the panel. A
    // failure leaves the rows as they are.
    m_storage->run(
        this, [job = m_shape.deleteRow, id](Database &db) { job(db, id); }, [this] { load(); },
        [this](const QString &error) { notify(this, texts::errors::notDeleted(error), NotifyLevel::Error); });
}
