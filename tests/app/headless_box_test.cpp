// Boxes without a window: one line on standard error each, and the program goes on.
#include <string>

#include <gtest/gtest.h>

#include "app/headless.h"

namespace {

struct BoxCase {
    const char* caption;
    const char* text;
    // The whole expected output, line end included, compared for equality: a second line or a
    // stray space fails the case.
    const char* line;
};

class HeadlessBox : public testing::TestWithParam<BoxCase> {};

TEST_P(HeadlessBox, IsOneLineAndAnsweredOk) {
    HeadlessToolkitServices services;
    // Capturing has to begin before the call, and GetCapturedStderr both ends it and returns the
    // text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(services.MessageBox(nullptr, GetParam().text, GetParam().caption, owl::MB_ICONEXCLAMATION), owl::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().line);
}

// What the lines show: blanks around a caption go, so " TX Rs232 " prints as "TX Rs232"; a line
// break inside the text becomes a space; a caption of blanks alone is left out along with its
// colon, giving "zeltrik: No caption".
INSTANTIATE_TEST_SUITE_P(Boxes, HeadlessBox,
                         testing::Values(BoxCase{"Open Rs232 COM Port", "Open Com2 Fail !",
                                                 "zeltrik: Open Rs232 COM Port: Open Com2 Fail !\n"},
                                         BoxCase{" TX Rs232 ", "TX Char Error!", "zeltrik: TX Rs232: TX Char Error!\n"},
                                         BoxCase{"Record readings", "Cannot write\nthe file",
                                                 "zeltrik: Record readings: Cannot write the file\n"},
                                         BoxCase{"   ", "No caption", "zeltrik: No caption\n"}));

}  // namespace
