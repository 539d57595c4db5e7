// Dialog templates as data: the adapter builds widgets from them and the tests
// read the same tables.
#pragma once

#include <span>

enum class ControlKind {
    Key,          // push button
    DefaultKey,   // push button pressed by Enter in a modal dialog
    GroupBox,     // frame with a caption, behind what it frames
    Label,        // static text; lamps are labels whose enabled state is the state
    Display,      // bordered field that shows what was last drawn on it
    Frame,        // bordered frame behind the reading area
    Stepper,      // vertical up/down control: line-up is code 0, line-down code 1
    Entry,        // single-line field that takes only what fits its width
    ComboBox,     // drop-down list
};

inline constexpr int kNoId = -1;  // a plain label that no code addresses

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, w, h;  // dialog units
    bool enabled;
    bool visible = true;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int x, y, w, h;  // dialog units
    std::span<const ControlTemplate> controls;
};

// One dialog unit in pixels (the System font's 8 x 16 cell is 4 x 8 units).
inline constexpr int kPixelsPerUnitX = 2;
inline constexpr int kPixelsPerUnitY = 2;

// The template with this resource id, or nullptr.
const DialogTemplate* FindDialogTemplate(int resourceId);
