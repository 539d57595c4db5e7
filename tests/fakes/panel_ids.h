// The panel template's controls that tests address by name; the ids are the
// template's (resources/panel_1001.cpp), which names none of them.
#pragma once

inline constexpr int kComPortKey = 113;  // opens the Setup dialog
inline constexpr int kExitKey = 130;
inline constexpr int kRemoteKey = 112;  // enabled whatever the supply reports
inline constexpr int kOnlineLamp = 2005;
