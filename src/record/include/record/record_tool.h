// Recording on the panel's context menu: one entry that starts a recording
// into a file the user picks and stops it again, also with Ctrl+R.
#pragma once

#include <memory>
#include <string>

#include "menu/file_prompts.h"
#include "menu/panel_menu.h"
#include "readings/panel_snapshot.h"
#include "record/csv_file.h"
#include "record/recording.h"

class QAction;
class QWidget;

class RecordTool {
public:
    // fromStart: a target opened already to record into from the first snapshot; none for none.
    RecordTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, std::unique_ptr<CsvFile> fromStart = nullptr);
    RecordTool(const RecordTool&) = delete;
    RecordTool& operator=(const RecordTool&) = delete;

    void Observe(const PanelSnapshot& snapshot) { recording_.Observe(snapshot); }
    bool Recording() const { return recording_.Active(); }
    // The file recorded into; empty when none is.
    std::string RecordingPath() const { return recording_.Path(); }

private:
    void Toggle();
    void ShowState();

    QWidget* surface_;
    FilePrompts prompts_;
    ::Recording recording_;
    QAction* entry_;
};
