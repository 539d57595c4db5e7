// What a person is told of a port that would not open (start-up and Setup):
// the box, and the port's explanation on the terminal; without a window,
// one of the two.
#pragma once

#include <cstdint>

#include "link/commio.h"

namespace owl {
class TWindow;
}

inline constexpr const char* kOpenFailureCaption = "Open Rs232 COM Port";

// The box owned by owner and the note for an open that failed; nothing for
// one that went or was not tried.
void ShowOpenFailure(const PortOpen& open, owl::TWindow* owner);
// The same where a box is only a line on the terminal: the note alone, as it
// names the device and why; the box for a failure that came without one.
void TellOpenFailure(const PortOpen& open);
