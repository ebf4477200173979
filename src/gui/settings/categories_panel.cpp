#include "gui/settings/categories_panel.h"

#include "core/base/texts.h"
#include "gui/kit/button.h"
#include "gui/kit/data_table.h"
#include "gui/kit/text_input.h"
#include "gui/kit/toast_host.h"
#include "gui/settings/settings_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

CategoriesPanel::CategoriesPanel(Storage *storage, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("categoriesPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);

    auto *form = new QHBoxLayout;
    form->setSpacing(8);
    m_name = new TextInput(this);
    m_name->setObjectName(QStringLiteral("categoryName"));
    m_name->setPlaceholderText(texts::settings::name());
    m_name->lineEdit()->setAccessibleName(texts::settings::name());
    m_add = new Button(Button::Variant::Primary, texts::common::add(), this);
    m_add->setObjectName(QStringLiteral("addCategory"));
    form->addWidget(m_name, 1);
    form->addWidget(m_add);
    layout->addLayout(form);

    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({ texts::settings::name(), QString() });
    m_table = settings_parts::listTable(m_model, this);
    layout->addWidget(m_table);

    connect(m_add, &QPushButton::clicked, this, &CategoriesPanel::submit);
    connect(m_name, &TextInput::returnPressed, this, &CategoriesPanel::submit);
    load();
}

void CategoriesPanel::load()
{
    m_storage->run(
        this, m_ticket, [](Database &db) { return listCategories(db); },
        [this](const QList<CategoryRow> &rows) { show(rows); },
        [this](
            const QString &error) { notify(this, texts::errors::listNotLoaded(error), NotifyLevel::Error); });
}

void CategoriesPanel::show(const QList<CategoryRow> &rows)
{
    m_rows = rows;
    m_model->removeRows(0, m_model->rowCount());
    for (const CategoryRow &row : rows) {
        auto *name = new QStandardItem(row.name);
        name->setEditable(false);
        auto *actions = new QStandardItem;
        actions->setEditable(false);
        m_model->appendRow({ name, actions });
        Button *remove = settings_parts::placeDeleteButton(
            m_table, m_model->rowCount() - 1, 1, QStringLiteral("deleteCategory-%1").arg(row.id), row.name);
        const qint64 id = row.id;
        connect(remove, &QPushButton::clicked, this, [this, id] {
            m_storage->run(
                this, [id](Database &db) { deleteCategory(db, id); }, [this] { load(); },
                [this](const QString &error) {
                    notify(this, texts::errors::notDeleted(error), NotifyLevel::Error);
                });
        });
    }
    m_table->fitHeightToRows();
    Q_EMIT loaded();
}

void CategoriesPanel::submit()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || m_busy)
        return;
    m_busy = true;
    m_add->setEnabled(false);
    m_storage->run(
        this, [name](Database &db) { return createCategory(db, name); },
        [this](qint64) {
            m_busy = false;
            m_add->setEnabled(true);
            m_name->setText(QString());
            load();
        },
        [this](const QString &error) {
            m_busy = false;
            m_add->setEnabled(true);
            notify(this, settings_parts::additionRefused(error, texts::errors::categoryExists()),
                NotifyLevel::Error);
        });
}
