/*
 * Supplies what NamedListPanelOf needs to list and add categories: the names and texts in shape(),
 * the cells of a row, and the database call that creates one.
 */
#include "gui/settings/categories_panel.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/text_input.h"

#include <QStandardItem>

namespace {

NamedListShape shape()
{
    NamedListShape s;
    s.panelName = QStringLiteral("categoriesPanel");
    s.addName = QStringLiteral("addCategory");
    s.headers = { texts::settings::name() };
    s.deleteRow = &deleteCategory;
    s.deletePrefix = QStringLiteral("deleteCategory");
    s.nameTaken = texts::errors::categoryExists();
    return s;
}

} // namespace

CategoriesPanel::CategoriesPanel(Storage *storage, QWidget *parent)
    : NamedListPanelOf(storage, &listCategories, shape(), parent)
{
    TextInput *name = addTextBox(texts::settings::name(), QStringLiteral("categoryName"), this);
    build({ name });
    load();
}

QList<QStandardItem *> CategoriesPanel::cells(const CategoryRow &row) const
{
    return { new QStandardItem(row.name) };
}

std::function<void(Database &)> CategoriesPanel::addition() const
{
    // The trimmed name is read now and captured by value, so the returned function touches no
    // widget when it gets its Database.
    return [name = nameInput()->text().trimmed()](Database &db) { createCategory(db, name); };
}
