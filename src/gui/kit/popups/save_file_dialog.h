#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// Where an export goes: the system's save dialog, opened in Downloads (else Documents, else the home
// folder) with a suggested name. Tests set the next answer instead of driving a modal dialog.
class SaveFileDialog {
public:
    // The chosen path, or empty when the user cancelled.
    static QString ask(
        QWidget *parent, const QString &title, const QString &suggestedName, const QString &filter);
    // The answer of the next ask() (an empty text cancels), used once. The suggested name that ask()
    // was given is kept for the test to read.
    static void setNextAnswerForTesting(const QString &path);
    static QString lastSuggestedName();

private:
    static std::optional<QString> &nextAnswer();
    static QString &suggested();
};
