/*
 * Adapts NamedListPanelOf to custom fields, which carry a type beside their name. The constructor
 * fills the type selector with codes and their texts; addition() hands the chosen code to the
 * database, and cells() turns a row's code back into its text.
 */
#include "gui/settings/custom_fields_panel.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/select_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"

#include <QStandardItem>

namespace {

NamedListShape shape()
{
    NamedListShape s;
    s.panelName = QStringLiteral("customFieldsPanel");
    s.addName = QStringLiteral("addField");
    s.headers = { texts::settings::name(), texts::settings::type() };
    s.deleteRow = &deleteCustomField;
    s.deletePrefix = QStringLiteral("deleteField");
    s.nameTaken = texts::errors::fieldExists();
    return s;
}

} // namespace

CustomFieldsPanel::CustomFieldsPanel(Storage *storage, QWidget *parent)
    : NamedListPanelOf(storage, &listCustomFields, shape(), parent)
{
    TextInput *name = addTextBox(texts::settings::name(), QStringLiteral("fieldName"), this);
    m_type = new SelectInput(this);
    m_type->setObjectName(QStringLiteral("fieldType"));
    m_type->setAccessibleName(texts::settings::type());
    m_type->setFixedWidth(160);
    QList<SelectOption> options;
    for (const texts::CodeText &entry : texts::settings::fieldTypes::entries())
        options.append({ entry.code, entry.text });
    m_type->setOptions(options);
    // Preselected, so a field can be added by typing just its name.
    m_type->setValue(QStringLiteral("text"));
    build({ name, m_type });
    followScheme();
    load();
}

QList<QStandardItem *> CustomFieldsPanel::cells(const CustomFieldRow &row) const
{
    auto *type = new QStandardItem(texts::settings::fieldTypes::label(row.type));
    type->setForeground(Theme::color(Token::Muted));
    // The cells follow the order of the headers in shape(): name, then type.
    return { new QStandardItem(row.name), type };
}

std::function<void(Database &)> CustomFieldsPanel::addition() const
{
    // Both values are read here and captured by value, so the function needs neither widget once
    // it is handed a Database.
    return [name = nameInput()->text().trimmed(), type = m_type->value()](
               Database &db) { createCustomField(db, name, type); };
}
