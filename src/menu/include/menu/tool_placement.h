// Where a tool's window goes: beside or below the panel where the screen has
// room for it, cut down to the room where it must be; where the screen has
// none, the panel moves aside as little as it can. The tool's whole frame,
// title bar included, stays on the screen and off the panel's keys.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

struct ToolPlacement {
    QRect tool;   // the tool's frame
    QRect panel;  // the panel's frame: where it was, unless it had to make room
};

// panel: the panel's frame. keys: what of it must stay in reach (keys, entry
// fields, its title bar), on the same screen. size, smallest: the tool's frame
// as it would be and as small as it may be.
ToolPlacement PlaceBesidePanel(const QRect& panel, const std::vector<QRect>& keys, QSize size, QSize smallest,
                               const QRect& screen);
