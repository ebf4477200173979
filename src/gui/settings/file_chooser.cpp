/*
 * Answers a request for a file either with a path left by setNextAnswer(), kept in one static
 * slot, or by running a modal QFileDialog.
 */
#include "gui/settings/file_chooser.h"

#include "gui/kit/popups/system_dialogs.h"

#include <QFileDialog>

#include <optional>

namespace {

std::optional<QString> &nextAnswer()
{
    static std::optional<QString> answer;
    return answer;
}

} // namespace

QString FileChooser::openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    // A copy is tested, so the slot can be emptied before returning; one answer serves one call.
    if (const std::optional<QString> answer = nextAnswer()) {
        nextAnswer().reset();
        return *answer;
    }
    QFileDialog dialog(parent, caption, systemDialogs::startFolder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    systemDialogs::prepare(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void FileChooser::setNextAnswer(const QString &path)
{
    nextAnswer() = path;
}
