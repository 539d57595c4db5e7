// How the sequence window asks for a file to load and one to save the report
// to, and tells of a failed write. Values, so tests answer without a dialog.
#pragma once

#include <functional>

#include <QString>

#include "menu/file_prompts.h"

class QWidget;

namespace sequence {

struct SequencePrompts {
    // The path chosen, or empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> askOpenPath;
    FilePrompts save;
};

// File dialogs and a warning box that does not wait.
SequencePrompts UserSequencePrompts();

}  // namespace sequence
