// Where the trend window goes: beside or below the panel where the screen has
// room for it, over the panel only when it has none.
#pragma once

#include <QRect>
#include <QSize>

// The trend's frame of size, placed by panel (the panel's frame) on screen.
QRect PlaceTrend(const QRect& panel, QSize size, const QRect& screen);
