// What the program holds of the trend window. The window, and Qt Charts under
// it, live in a module of their own that is loaded when the window is first
// wanted: linked into the program they cost every start, and most users never
// open the trend.
#pragma once

#include "menu/file_prompts.h"
#include "readings/panel_snapshot.h"
#include "trend/trend_model.h"

class QWidget;

class TrendView {
public:
    virtual ~TrendView() = default;
    virtual void Observe(const PanelSnapshot& snapshot) = 0;
    // Shown beside or below the panel's window where the screen has room.
    virtual void ShowBeside(const QWidget* panel) = 0;
};

// The module's one entry: a window that goes on from the snapshots kept so far.
using MakeTrendViewFunction = TrendView* (*)(FilePrompts prompts, TrendModel kept);
inline constexpr char kMakeTrendViewName[] = "ZeltrikMakeTrendView";
