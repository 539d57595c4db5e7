// The trend on the panel's context menu: "Trend…" and Ctrl+T open its window
// beside the panel; it takes every snapshot from the start, shown or not.
#pragma once

#include "menu/file_prompts.h"
#include "menu/panel_menu.h"
#include "panel/panel_snapshot.h"
#include "trend/trend_window.h"

class QWidget;

class TrendTool {
public:
    TrendTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, bool openNow);

    void Observe(const PanelSnapshot& snapshot) { window_.Observe(snapshot); }
    TrendWindow& Window() { return window_; }

private:
    TrendWindow window_;
};
