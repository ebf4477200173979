#pragma once

#include "core/storage/catalogue_repository.h"
#include "gui/kit/popups/modal.h"

#include <QPointer>

class Button;
class Field;
class MoreSection;
class NumberInput;
class Storage;
class TextInput;

// Turns a barcode the catalogue does not know into a product on the spot: a title and a sale price,
// the author tucked away under "Дополнительно". It stores a product with one variant carrying the
// barcode, looks that variant up and hands it back with done(); the caller then drops the dialog.
// Cancel, Escape and a click outside give closed(). A failed save keeps everything typed and says
// what failed in a toast.
//
// Create it, connect, then open(). The caller owns it and drops it with deleteLater() after done() or
// closed() (both are announced from inside the dialog's own handlers).
class QuickAddDialog : public Modal {
    Q_OBJECT
public:
    QuickAddDialog(Storage *storage, const QString &barcode, const QString &submitLabel, QWidget *owner);

    QString barcode() const { return m_barcode; }
    // True from a submit until its answer has come back.
    bool isSaving() const { return m_saving; }

    TextInput *titleInput() const { return m_title; }
    NumberInput *priceInput() const { return m_price; }
    TextInput *authorInput() const { return m_author; }
    MoreSection *moreSection() const { return m_more; }
    Button *submitButton() const { return m_submit; }

    // What the dialog stores for a title, a price in kopecks and an author.
    static ProductRecord productFor(
        const QString &barcode, const QString &title, Kopecks salePrice, const QString &author);

Q_SIGNALS:
    // The product is stored; row is its one variant as the stock query gives it.
    void done(const StockRow &row);
    // The user cancelled.
    void closed();

private:
    void submit();
    void setSaving(bool saving);

    QPointer<Storage> m_storage;
    QString m_barcode;
    TextInput *m_title;
    Field *m_titleField;
    NumberInput *m_price;
    Field *m_priceField;
    MoreSection *m_more;
    TextInput *m_author;
    Button *m_submit;
    bool m_saving = false;
};
