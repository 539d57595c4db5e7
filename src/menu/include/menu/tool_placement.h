// Where a tool's window goes: beside or below the panel where the screen has
// room for it, over the panel only when it has none.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// A frame of size, placed by panel (the panel's frame) on screen.
QRect PlaceBesidePanel(const QRect& panel, QSize size, const QRect& screen);

// Shows window beside the panel that surface belongs to, with the panel's icon.
void ShowBesidePanel(QWidget& window, const QWidget& surface);
