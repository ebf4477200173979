#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"

#include <QWidget>

class Button;
class DataTable;
class QStandardItemModel;
class TextInput;

// The categories the catalogue chooses from: a one-row form to add one, the list by name with a
// delete button per row. Deleting asks nothing: the category's products simply lose it.
class CategoriesPanel : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesPanel(Storage *storage, QWidget *parent = nullptr);

    TextInput *nameInput() const { return m_name; }
    Button *addButton() const { return m_add; }
    DataTable *table() const { return m_table; }
    const QList<CategoryRow> &rows() const { return m_rows; }
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // After each load of the list.
    void loaded();

private:
    void load();
    void submit();
    void show(const QList<CategoryRow> &rows);

    Storage *m_storage;
    LoadTicket m_ticket;
    TextInput *m_name;
    Button *m_add;
    DataTable *m_table;
    QStandardItemModel *m_model;
    QList<CategoryRow> m_rows;
    bool m_busy = false;
};
