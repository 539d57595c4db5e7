// How a tool asks for a file to write and tells the user that writing failed.
// The tools take them as values, so tests answer without a modal dialog.
#pragma once

#include <functional>
#include <string>

#include <QString>

class QWidget;

std::string CannotWriteText(const std::string& path);
// In the working directory, named after the moment: zeltrik-20261222-140307.csv.
QString SuggestedPath(const QString& prefix, const QString& extension);

struct FilePrompts {
    // The path chosen, or empty when the user cancelled. A file that is
    // appended to is chosen without the question whether to replace it.
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                          bool appends)>
        askSavePath;
    // Must not wait for the user: it may be called from within a poll tick.
    std::function<void(QWidget* parent, const QString& caption, const std::string& path)> reportWriteFailure;
};

// A warning box that does not hold up its caller.
void ShowWarning(QWidget* parent, const QString& caption, const QString& text);
// A file dialog, and ShowWarning.
FilePrompts UserFilePrompts();
