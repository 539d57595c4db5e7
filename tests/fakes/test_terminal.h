// The simulator's pseudo-terminal for a test that plays the supply's end
// itself. Its slave side is open from before the channel takes the terminal
// for itself, so the test can still stop the line.
#pragma once

#include <termios.h>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"

class TestTerminal : public sim::PseudoTerminal {
public:
    // The line takes nothing more, as if the supply held it with flow control.
    void StopTheLine() const { EXPECT_EQ(tcflow(Slave(), TCOOFF), 0); }
    void RestartTheLine() const { EXPECT_EQ(tcflow(Slave(), TCOON), 0); }
};
