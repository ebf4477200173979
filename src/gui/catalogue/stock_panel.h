#pragma once

#include "core/accounts/session.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class Button;
class Field;
class FormGrid;
class NumberInput;
class QLabel;
class QVBoxLayout;
class SelectInput;
class Storage;
class TextInput;

// One variant as the product editor has it now: the purchase price is the text typed there, saved or
// not; quantity and id are absent for a variant not stored yet.
struct StockPanelEntry {
    qint64 id = 0;
    QString name;
    QString purchaseText;
    std::optional<double> qty;
};

// The stock of an open product: the total of its variants with the low mark, and for the owner a form
// that takes a quantity of one variant into stock (a one-line receipt) or writes it off with a reason.
class StockPanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { None, Receive, WriteOff };

    StockPanel(Storage *storage, const Session &session, QWidget *parent = nullptr);

    void setEntries(const QList<StockPanelEntry> &entries);
    void setUnit(const QString &unitCode);
    void setMinStock(double minStock);

    Mode mode() const { return m_mode; }
    // What a click on "Принять" or "Списать" does: the current mode's button closes the form.
    void toggleMode(Mode mode);
    double total() const;
    int chosen() const { return m_chosen; }
    bool isBusy() const { return m_busy; }

    // Primary button or Enter in the quantity.
    void submit();

    // For tests.
    QLabel *totalLabel() const { return m_total; }
    QLabel *lowLine() const { return m_lowLine; }
    Button *receiveButton() const { return m_receive; }
    Button *writeOffButton() const { return m_writeOff; }
    QWidget *form() const { return m_form; }
    SelectInput *variantSelect() const { return m_variant; }
    NumberInput *qtyInput() const { return m_qty; }
    Field *qtyField() const { return m_qtyField; }
    SelectInput *reasonSelect() const { return m_reason; }
    TextInput *noteInput() const { return m_note; }
    Button *submitButton() const { return m_submit; }

Q_SIGNALS:
    // Stock was received or written off; the editor loads the product again.
    void changed();
    // Enter in the note belongs to the editor's form, which saves the product.
    void formEnterPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The totals with the two mode buttons, then the receive or write-off form under them.
    void buildTotals(QVBoxLayout *layout);
    void buildForm(QVBoxLayout *layout);
    void refresh();
    void refreshTotal();
    void post(double qty);
    void finish(const QString &toast);

    QPointer<Storage> m_storage;
    Session m_session;
    QList<StockPanelEntry> m_entries;
    QString m_unit = QStringLiteral("pcs");
    double m_minStock = 0;
    Mode m_mode = Mode::None;
    int m_chosen = 0;
    bool m_busy = false;

    QLabel *m_total;
    QLabel *m_lowLine;
    Button *m_receive = nullptr;
    Button *m_writeOff = nullptr;
    QWidget *m_form;
    Field *m_variantField;
    SelectInput *m_variant;
    Field *m_qtyField;
    NumberInput *m_qty;
    Field *m_reasonField;
    SelectInput *m_reason;
    Field *m_noteField;
    TextInput *m_note;
    Button *m_submit;
};
