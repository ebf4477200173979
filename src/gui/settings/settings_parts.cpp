/*
 * Makes the tables, delete buttons and muted labels that the settings panels share, and words a
 * refused addition. A table comes first, then rows go into its model, and only then can
 * placeDeleteButton(), through placeInCell(), put a button at a row's index. Nothing is kept here
 * between calls.
 */
#include "gui/settings/settings_parts.h"

#include "core/base/texts.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>

namespace settings_parts {

DataTable *listTable(QStandardItemModel *model, QWidget *parent)
{
    auto *table = new DataTable(parent);
    table->setModel(model);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // Fits the rows the model has now; a caller that adds rows later fits it again, as
    // NamedListPanel::rowsShown() does.
    table->fitHeightToRows();
    return table;
}

Button *deleteButton(QWidget *parent)
{
    auto *button = new Button(Button::Variant::Danger, texts::common::delete_(), parent);
    button->setSize(ControlSize::Sm);
    return button;
}

Button *placeDeleteButton(
    DataTable *table, int row, int column, const QString &objectName, const QString &rowName)
{
    Button *button = deleteButton(table);
    button->setObjectName(objectName);
    button->setAccessibleName(texts::common::delete_() + QLatin1Char(' ') + rowName);
    placeInCell(table, row, column, button);
    return button;
}

void placeInCell(DataTable *table, int row, int column, QWidget *button)
{
    auto *cell = new QWidget;
    auto *cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, Theme::gapSm, 0);
    cellLayout->addStretch(1);
    cellLayout->addWidget(button);
    // The table takes ownership of the cell, and with it of the button, which the layout has made
    // the cell's child.
    table->setIndexWidget(table->model()->index(row, column), cell);
}

QLabel *mutedLabel(const QString &text, QWidget *parent, bool small)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("tone", QStringLiteral("muted"));
    label->setWordWrap(true);
    if (small)
        label->setFont(Theme::smallFont());
    return label;
}

QString additionRefused(const QString &error, const QString &nameTaken)
{
    // SQLite words a duplicate this way, so "UNIQUE constraint failed: t.name" gives nameTaken;
    // any other error goes into the general text.
    if (error.contains(QLatin1String("UNIQUE constraint failed")))
        return nameTaken;
    return texts::errors::notAdded(error);
}

} // namespace settings_parts
