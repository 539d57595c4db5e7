// A tool's window shown beside the panel, where tool_placement.h puts it, by
// the frames the window manager gives the two.
#pragma once

#include <QRect>

#include <vector>

class QWidget;

// What of the panel window must stay in reach, on the screen: its title bar,
// keys and entry fields.
std::vector<QRect> PanelKeys(const QWidget& panel);

// Shows window beside the panel that surface belongs to, with the panel's
// icon; placed again once the window manager has framed it, by that frame.
void ShowBesidePanel(QWidget& window, const QWidget& surface);
