// Whether the panel has a display to open on, found out before Qt is started:
// without one Qt aborts, after the command line's files were made.
#pragma once

#include <functional>
#include <optional>
#include <string>

using EnvLookup = std::function<const char*(const char*)>;

// Why no display can be had, as one line for the terminal; nothing when the
// platform asked for (QT_QPA_PLATFORM, else X11 or Wayland) has what it needs.
std::optional<std::string> MissingDisplay(const EnvLookup& env);
std::optional<std::string> MissingDisplay();
