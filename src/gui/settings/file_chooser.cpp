#include "gui/settings/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <optional>

namespace {

std::optional<QString> &nextAnswer()
{
    static std::optional<QString> answer;
    return answer;
}

std::optional<QString> takeNextAnswer()
{
    std::optional<QString> answer = nextAnswer();
    nextAnswer().reset();
    return answer;
}

} // namespace

QString FileChooser::openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    if (const std::optional<QString> answer = takeNextAnswer())
        return *answer;
    return QFileDialog::getOpenFileName(parent, caption, QDir::homePath(), filter);
}

QString FileChooser::saveFile(
    QWidget *parent, const QString &caption, const QString &fileName, const QString &filter)
{
    if (const std::optional<QString> answer = takeNextAnswer())
        return *answer;
    return QFileDialog::getSaveFileName(parent, caption, QDir(downloadsFolder()).filePath(fileName), filter);
}

void FileChooser::setNextAnswer(const QString &path)
{
    nextAnswer() = path;
}

bool FileChooser::hasNextAnswer()
{
    return nextAnswer().has_value();
}

QString FileChooser::downloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}
