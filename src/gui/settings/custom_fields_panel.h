#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"

#include <QWidget>

class Button;
class DataTable;
class QStandardItemModel;
class SelectInput;
class TextInput;

// The extra fields every product carries: a one-row form (name and type), the list in creation order
// with a delete button per row. Deleting a field asks nothing and takes its values from every product.
class CustomFieldsPanel : public QWidget {
    Q_OBJECT
public:
    explicit CustomFieldsPanel(Storage *storage, QWidget *parent = nullptr);

    TextInput *nameInput() const { return m_name; }
    SelectInput *typeInput() const { return m_type; }
    Button *addButton() const { return m_add; }
    DataTable *table() const { return m_table; }
    const QList<CustomFieldRow> &rows() const { return m_rows; }

Q_SIGNALS:
    void loaded();

private:
    void load();
    void submit();
    void show(const QList<CustomFieldRow> &rows);

    Storage *m_storage;
    LoadTicket m_ticket;
    TextInput *m_name;
    SelectInput *m_type;
    Button *m_add;
    DataTable *m_table;
    QStandardItemModel *m_model;
    QList<CustomFieldRow> m_rows;
    bool m_busy = false;
};
