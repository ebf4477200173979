#pragma once

#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"

#include <QWidget>

class Button;
class DataTable;
class QStandardItemModel;
class TextInput;

// The suppliers goods receipts name: a one-row form (name, phone, note) and the list by name.
// Suppliers are neither changed nor deleted here.
class SuppliersPanel : public QWidget {
    Q_OBJECT
public:
    explicit SuppliersPanel(Storage *storage, QWidget *parent = nullptr);

    TextInput *nameInput() const { return m_name; }
    TextInput *phoneInput() const { return m_phone; }
    TextInput *noteInput() const { return m_note; }
    Button *addButton() const { return m_add; }
    DataTable *table() const { return m_table; }
    const QList<SupplierRow> &rows() const { return m_rows; }

Q_SIGNALS:
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list's columns start where the form's boxes do, so each heading stands under its box.
    void alignColumns();
    void load();
    void submit();
    void show(const QList<SupplierRow> &rows);

    Storage *m_storage;
    LoadTicket m_ticket;
    TextInput *m_name;
    TextInput *m_phone;
    TextInput *m_note;
    Button *m_add;
    DataTable *m_table;
    QStandardItemModel *m_model;
    QList<SupplierRow> m_rows;
    bool m_busy = false;
};
