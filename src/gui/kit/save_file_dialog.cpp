/*
 * Asks for a path to save to, starting in the download folder or, if there is none, the home
 * folder. A stored answer replaces the dialog for one call; the suggested name is recorded either
 * way. An empty result means the user cancelled.
 */
#include "gui/kit/save_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QString SaveFileDialog::ask(
    QWidget *parent, const QString &title, const QString &suggestedName, const QString &filter)
{
    suggested() = suggestedName;
    if (nextAnswer()) {
        // Copied out first, because reset() destroys the stored string.
        QString answer = *nextAnswer();
        nextAnswer().reset();
        return answer;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QFileDialog dialog(parent, title, QDir(folder).filePath(suggestedName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void SaveFileDialog::setNextAnswerForTesting(const QString &path)
{
    nextAnswer() = path;
}

QString SaveFileDialog::lastSuggestedName()
{
    return suggested();
}

std::optional<QString> &SaveFileDialog::nextAnswer()
{
    static std::optional<QString> answer;
    return answer;
}

QString &SaveFileDialog::suggested()
{
    static QString name;
    return name;
}
