/*
 * Asks where to save a file, through a modal save dialog or, once, from an answer set beforehand.
 */
#include "gui/kit/popups/save_file_dialog.h"

#include "gui/kit/popups/system_dialogs.h"

#include <QDir>
#include <QFileDialog>

QString SaveFileDialog::ask(
    QWidget *parent, const QString &title, const QString &suggestedName, const QString &filter)
{
    // Recorded before either branch, so lastSuggestedName() is right with a preset answer too.
    suggested() = suggestedName;
    if (nextAnswer()) {
        // Copied before reset() destroys the stored string.
        QString answer = *nextAnswer();
        nextAnswer().reset();
        return answer;
    }
    QFileDialog dialog(parent, title, QDir(systemDialogs::startFolder()).filePath(suggestedName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    systemDialogs::prepare(dialog);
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

// An optional, so that an empty answer (cancel) differs from none set.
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
