#pragma once

#include "core/storage/catalogue_repository.h"
#include "gui/settings/named_list_panel.h"

// The suppliers goods receipts name: a one-row form (name, phone, note) and the list by name.
// Suppliers are neither changed nor deleted here.
class SuppliersPanel : public NamedListPanelOf<SupplierRow> {
    Q_OBJECT
public:
    explicit SuppliersPanel(Storage *storage, QWidget *parent = nullptr);

    TextInput *phoneInput() const { return m_phone; }
    TextInput *noteInput() const { return m_note; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QList<QStandardItem *> cells(const SupplierRow &row) const override;
    std::function<void(Database &)> addition() const override;

private:
    // The list's columns start where the form's boxes do, so each heading stands under its box.
    void alignColumns();

    TextInput *m_phone;
    TextInput *m_note;
};
