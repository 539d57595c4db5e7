// The one line the program writes for a terminal.
#include <sstream>

#include <gtest/gtest.h>

#include "diagnostics/diagnose.h"

// The prefix comes once per call, not once per line of text: the newline inside the second message
// passes through unchanged.
TEST(Diagnose, WritesOnePrefixedLine) {
    std::ostringstream out;
    Diagnose("COM2 is open again", out);
    Diagnose("cannot open COM2 (/dev/ttyS1): No such file\nadd your user to the group \"dialout\"", out);
    EXPECT_EQ(out.str(),
              "zeltrik: COM2 is open again\n"
              "zeltrik: cannot open COM2 (/dev/ttyS1): No such file\nadd your user to the group \"dialout\"\n");
}

// Capturing has to start before the call, and reading the captured text also ends it.
TEST(Diagnose, GoesToStandardErrorUnlessAStreamIsNamed) {
    testing::internal::CaptureStderr();
    Diagnose("no reply");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zeltrik: no reply\n");
}
