#pragma once

#include <QString>

class QWidget;

// The system's file dialogs, with a seam for tests: an answer set beforehand is given by the next
// dialog instead of showing it ("" stands for the user cancelling).
class FileChooser {
public:
    static QString openFile(QWidget *parent, const QString &caption, const QString &filter);
    // Proposes fileName in the user's Downloads folder.
    static QString saveFile(
        QWidget *parent, const QString &caption, const QString &fileName, const QString &filter);

    static void setNextAnswer(const QString &path);
    static bool hasNextAnswer();
    // Where exports are proposed: the Downloads folder, else the home folder.
    static QString downloadsFolder();
};
