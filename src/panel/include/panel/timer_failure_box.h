// The box shown when poll timer 1 cannot be started (start-up and Setup).
#pragma once

inline constexpr const char* kTimerFailureText = "No more timer resource";
inline constexpr const char* kTimerFailureCaption = "OWL Clock";
