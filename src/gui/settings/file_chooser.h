#pragma once

#include <QString>

class QWidget;

// The system's dialog for choosing a file to open, with a seam for tests: an answer set beforehand is
// given by the next dialog instead of showing it ("" stands for the user cancelling). Saving goes
// through the kit's SaveFileDialog.
class FileChooser {
public:
    static QString openFile(QWidget *parent, const QString &caption, const QString &filter);
    static void setNextAnswer(const QString &path);
};
