#pragma once

#include "core/storage/catalogue_repository.h"
#include "gui/settings/named_list_panel.h"

class SelectInput;

// The extra fields every product carries: a one-row form (name and type), the list in creation order
// with a delete button per row. Deleting a field asks nothing and takes its values from every product.
class CustomFieldsPanel : public NamedListPanelOf<CustomFieldRow> {
    Q_OBJECT
public:
    explicit CustomFieldsPanel(Storage *storage, QWidget *parent = nullptr);

    SelectInput *typeInput() const { return m_type; }

protected:
    QList<QStandardItem *> cells(const CustomFieldRow &row) const override;
    std::function<void(Database &)> addition() const override;

private:
    SelectInput *m_type;
};
