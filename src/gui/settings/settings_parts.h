#pragma once

#include <QString>

class Button;
class DataTable;
class QLabel;
class QStandardItemModel;
class QWidget;

// Pieces the settings panels share.
namespace settings_parts {

// A list table without row clicks whose height follows its rows, so the page scrolls as a whole.
DataTable *listTable(QStandardItemModel *model, QWidget *parent);
// The small danger button at the end of a list row.
Button *deleteButton(QWidget *parent);
// A delete button placed right-aligned in the cell (row, column) of the table, named objectName and
// read out as "Удалить <rowName>"; the caller connects its click.
Button *placeDeleteButton(
    DataTable *table, int row, int column, const QString &objectName, const QString &rowName);
// A button (or any small widget) placed right-aligned in the cell (row, column) of the table.
void placeInCell(DataTable *table, int row, int column, QWidget *button);
QLabel *mutedLabel(const QString &text, QWidget *parent, bool small = false);
// A refused addition in words a user reads: a name that exists is said plainly, anything else as
// "could not add" with the database's own words after it.
QString additionRefused(const QString &error, const QString &nameTaken);

} // namespace settings_parts
