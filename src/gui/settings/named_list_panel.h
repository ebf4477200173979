#pragma once

#include "core/storage/storage.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class Button;
class DataTable;
class QStandardItem;
class QStandardItemModel;
class TextInput;

// What sets one named list of the settings screen apart from the others, besides its form and cells.
struct NamedListShape {
    QString panelName;
    QString addName;
    // The headings of the data columns; a delete column, when there is one, follows without a heading.
    QStringList headers;
    // Without it the rows are neither changed nor deleted; with it the last cell of each row holds a
    // delete button named deletePrefix-<id>, which deletes at once, asking nothing.
    void (*deleteRow)(Database &db, qint64 id) = nullptr;
    QString deletePrefix;
    // What a refused addition of a name that exists says; empty where names need not be unique.
    QString nameTaken;
};

// A list of named things on the settings screen: a one-row form to add one above the list. A
// subclass makes its form's boxes, then calls build(); it says how a row is shown and what an
// addition writes. Load and deletion failures and refused additions come as toasts; the form keeps
// what was typed until an addition is done.
class NamedListPanel : public QWidget {
    Q_OBJECT
public:
    TextInput *nameInput() const { return m_texts.first(); }
    Button *addButton() const { return m_add; }
    DataTable *table() const { return m_table; }
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // After each load of the list.
    void loaded();

protected:
    NamedListPanel(Storage *storage, NamedListShape shape, QWidget *parent);

    // A text box of the form, read out as label and showing it while empty; Return in it adds, and an
    // addition empties it. The first one made is the name: nothing is added while it is blank.
    TextInput *addTextBox(const QString &label, const QString &objectName, QWidget *parent);
    // The form row (the parts left to right, the first taking the spare width, then the add button
    // aligned as given) and the list under it. Once, from the subclass's constructor, after its boxes.
    void build(const QList<QWidget *> &parts, Qt::Alignment addAlignment = {});
    // Rows whose cells carry theme colours are shown again when the colour scheme changes.
    void followScheme();

    // Takes what the form holds now, for the storage thread to write.
    virtual std::function<void(Database &)> addition() const = 0;
    // Asks for the list afresh; only the latest answer is shown.
    virtual void load() = 0;
    // Shows the rows of the last load again, in the current colours.
    virtual void showAgain() = 0;

    Storage *storage() const { return m_storage; }
    LoadTicket &ticket() { return m_ticket; }
    void listFailed(const QString &error);
    // Replaces the table's rows: clearRows(), appendRow() per row, then rowsShown().
    void clearRows();
    void appendRow(QList<QStandardItem *> cells, qint64 id, const QString &name);
    void rowsShown();

private:
    void submit();
    void added();
    void refused(const QString &error);
    void deleteRow(qint64 id);

    Storage *m_storage;
    NamedListShape m_shape;
    LoadTicket m_ticket;
    QList<TextInput *> m_texts;
    Button *m_add = nullptr;
    DataTable *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
    bool m_busy = false;
};

// A named list whose rows are Row values carrying an id and a name, as list() reads them.
template <typename Row> class NamedListPanelOf : public NamedListPanel {
public:
    const QList<Row> &rows() const { return m_rows; }

protected:
    using Lister = QList<Row> (*)(Database &db);

    NamedListPanelOf(Storage *storage, Lister list, NamedListShape shape, QWidget *parent)
        : NamedListPanel(storage, std::move(shape), parent)
        , m_list(list)
    { }

    // The cells of one row, before its delete cell if any.
    virtual QList<QStandardItem *> cells(const Row &row) const = 0;

    void load() override
    {
        storage()->run(
            this, ticket(), [list = m_list](Database &db) { return list(db); },
            [this](const QList<Row> &rows) { showRows(rows); },
            [this](const QString &error) { listFailed(error); });
    }

    void showAgain() override { showRows(m_rows); }

private:
    void showRows(const QList<Row> &rows)
    {
        m_rows = rows;
        clearRows();
        for (const Row &row : rows)
            appendRow(cells(row), row.id, row.name);
        rowsShown();
    }

    Lister m_list;
    QList<Row> m_rows;
};
