#include "gui/settings/custom_fields_panel.h"

#include "core/base/texts.h"
#include "gui/kit/button.h"
#include "gui/kit/data_table.h"
#include "gui/kit/select_input.h"
#include "gui/kit/text_input.h"
#include "gui/kit/theme.h"
#include "gui/kit/toast_host.h"
#include "gui/settings/settings_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

CustomFieldsPanel::CustomFieldsPanel(Storage *storage, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("customFieldsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);

    auto *form = new QHBoxLayout;
    form->setSpacing(8);
    m_name = new TextInput(this);
    m_name->setObjectName(QStringLiteral("fieldName"));
    m_name->setPlaceholderText(texts::settings::name());
    m_name->lineEdit()->setAccessibleName(texts::settings::name());
    m_type = new SelectInput(this);
    m_type->setObjectName(QStringLiteral("fieldType"));
    m_type->setAccessibleName(texts::settings::type());
    m_type->setFixedWidth(160);
    QList<SelectOption> options;
    for (const texts::CodeText &entry : texts::settings::fieldTypes::entries())
        options.append({ entry.code, entry.text });
    m_type->setOptions(options);
    m_type->setValue(QStringLiteral("text"));
    m_add = new Button(Button::Variant::Primary, texts::common::add(), this);
    m_add->setObjectName(QStringLiteral("addField"));
    form->addWidget(m_name, 1);
    form->addWidget(m_type);
    form->addWidget(m_add);
    layout->addLayout(form);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({ texts::settings::name(), texts::settings::type(), QString() });
    m_table = settings_parts::listTable(m_model, this);
    layout->addWidget(m_table);

    connect(m_add, &QPushButton::clicked, this, &CustomFieldsPanel::submit);
    connect(m_name, &TextInput::returnPressed, this, &CustomFieldsPanel::submit);
    connect(Theme::instance(), &Theme::changed, this, [this] { show(m_rows); });
    load();
}

void CustomFieldsPanel::load()
{
    m_storage->run(
        this, m_ticket, [](Database &db) { return listCustomFields(db); },
        [this](const QList<CustomFieldRow> &rows) { show(rows); },
        [this](
            const QString &error) { notify(this, texts::errors::listNotLoaded(error), NotifyLevel::Error); });
}

void CustomFieldsPanel::show(const QList<CustomFieldRow> &rows)
{
    m_rows = rows;
    m_model->removeRows(0, m_model->rowCount());
    for (const CustomFieldRow &row : rows) {
        auto *name = new QStandardItem(row.name);
        auto *type = new QStandardItem(texts::settings::fieldTypes::label(row.type));
        type->setForeground(Theme::color(Token::Muted));
        auto *actions = new QStandardItem;
        for (QStandardItem *item : { name, type, actions })
            item->setEditable(false);
        m_model->appendRow({ name, type, actions });
        Button *remove = settings_parts::placeDeleteButton(
            m_table, m_model->rowCount() - 1, 2, QStringLiteral("deleteField-%1").arg(row.id), row.name);
        const qint64 id = row.id;
        connect(remove, &QPushButton::clicked, this, [this, id] {
            m_storage->run(
                this, [id](Database &db) { deleteCustomField(db, id); }, [this] { load(); },
                [this](const QString &error) {
                    notify(this, texts::errors::notDeleted(error), NotifyLevel::Error);
                });
        });
    }
    m_table->fitHeightToRows();
    Q_EMIT loaded();
}

void CustomFieldsPanel::submit()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || m_busy)
        return;
    m_busy = true;
    m_add->setEnabled(false);
    const QString type = m_type->value();
    m_storage->run(
        this, [name, type](Database &db) { createCustomField(db, name, type); },
        [this] {
            m_busy = false;
            m_add->setEnabled(true);
            m_name->setText(QString());
            load();
        },
        [this](const QString &error) {
            m_busy = false;
            m_add->setEnabled(true);
            notify(this, settings_parts::additionRefused(error, texts::errors::fieldExists()),
                NotifyLevel::Error);
        });
}
