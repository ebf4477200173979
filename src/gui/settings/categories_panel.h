#pragma once

#include "core/storage/catalogue_repository.h"
#include "gui/settings/named_list_panel.h"

// The categories the catalogue chooses from: a one-row form to add one, the list by name with a
// delete button per row. Deleting asks nothing: the category's products simply lose it.
class CategoriesPanel : public NamedListPanelOf<CategoryRow> {
    Q_OBJECT
public:
    explicit CategoriesPanel(Storage *storage, QWidget *parent = nullptr);

protected:
    QList<QStandardItem *> cells(const CategoryRow &row) const override;
    std::function<void(Database &)> addition() const override;
};
