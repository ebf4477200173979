#pragma once

#include <QString>

class QFileDialog;
class QMessageBox;
class QWidget;

// Qt's own dialogs as the rest of the program: where a file chooser starts, Russian sizes and dates in
// its list, columns that fit their texts, and a message box in the kit's look.
namespace systemDialogs {

// The first of Downloads, Documents and the home folder that exists; never the working folder, which
// a chooser with no folder of its own would open.
QString startFolder();

// A file chooser's list in Russian (sizes such as "17,8 КБ", dates as "19.12.2026 14:03"), its
// columns as wide as their contents and the names taking the rest, shown as a detailed list, with the
// kit's icons on its back, forward, up and new-folder buttons.
void prepare(QFileDialog &dialog);

// A message box in the kit's look: no platform icon.
void prepare(QMessageBox &box);

// A modal message with a single "ОК" button, in the kit's colours and without the platform's icons.
void inform(QWidget *parent, const QString &title, const QString &text);

} // namespace systemDialogs
