#pragma once

#include "core/accounts/session.h"

#include <QWidget>

class QVBoxLayout;

class Button;
class Field;
class QCheckBox;
class Storage;
class TextInput;

// The shop's account data as the session has it (not editable here), what its printed receipts say
// of it (an address and an ИНН, both optional, and whether one prints after every sale: the owner
// edits them, saved with "Сохранить" only, never by Enter) and the way to see the tour again.
class ShopPanel : public QWidget {
    Q_OBJECT
public:
    ShopPanel(const Session &session, Storage *storage, QWidget *parent = nullptr);

    Button *replayButton() const { return m_replay; }
    TextInput *addressInput() const { return m_address; }
    TextInput *innInput() const { return m_inn; }
    Field *innField() const { return m_innField; }
    QCheckBox *printAfterSaleBox() const { return m_printAfterSale; }
    Button *saveButton() const { return m_save; }
    // What "Сохранить" does: an ИНН that is not 10 or 12 digits is said beside it and nothing is stored.
    void save();

Q_SIGNALS:
    void tourReplayRequested();
    // The shop's details were read, or stored.
    void detailsLoaded();
    void detailsSaved();

private:
    void buildReceiptDetails(QVBoxLayout *layout, bool owner);
    void loadDetails();

    Storage *m_storage;
    TextInput *m_address = nullptr;
    TextInput *m_inn = nullptr;
    Field *m_innField = nullptr;
    QCheckBox *m_printAfterSale = nullptr;
    Button *m_save = nullptr;
    Button *m_replay;
};
