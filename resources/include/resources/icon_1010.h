#pragma once

inline constexpr int kIconResourceId = 1010;
// 32 x 32, 16 colours, XPM: a grey keypad housing, a red display strip across
// the top, green keys, transparent outside.
extern const char* const kIcon1010Xpm[];
