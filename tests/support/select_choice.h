#pragma once

#include "gui/kit/inputs/select_input.h"
#include "gui/kit/popups/popup_list.h"

#include <QTest>

// Chooses the option of value in select as a user does: a click opens its list and a click on the
// option's row chooses it. Returns whether the option was there to click.
inline bool chooseOption(SelectInput *select, const QString &value)
{
    const QList<SelectOption> options = select->options();
    int row = 0;
    while (row < options.size() && options.at(row).value != value)
        ++row;
    if (row == options.size())
        return false;
    if (!select->isListOpen())
        QTest::mouseClick(select, Qt::LeftButton);
    if (!QTest::qWaitFor([select] { return select->isListOpen() && select->list()->isVisible(); }))
        return false;
    PopupList *list = select->list();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return select->value() == value;
}
