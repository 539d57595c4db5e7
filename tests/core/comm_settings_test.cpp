/*
 * Checks how ParseCommSettings turns a text such as "COM2:9600,e,7,2" into the line settings of a
 * DCB, returning 0 for a good text and -1 for a malformed one. One table holds accepted texts with
 * the fields they must yield, another holds texts that must be refused. Separate tests cover a
 * null text, DCB fields the parser must not touch, and what a refused text leaves behind.
 */
#include "protocol/comm_settings.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct GoodCase {
    const char* text;
    std::uint32_t baud;
    char parity;
    std::uint8_t dataBits;
    std::uint8_t stopBits;
};

// Failure messages then show the text parsed instead of the bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.text; }

class GoodSettings : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodSettings, FillsLineSettings) {
    const GoodCase& c = GetParam();
    DCB dcb;
    ASSERT_EQ(ParseCommSettings(c.text, dcb), 0);
    EXPECT_EQ(dcb.BaudRate, c.baud);
    EXPECT_EQ(dcb.Parity, c.parity);
    EXPECT_EQ(dcb.ByteSize, c.dataBits);
    EXPECT_EQ(dcb.StopBits, c.stopBits);
}

// The rows reach the edges: parity letters come back in lower case, "com" may be lower case too, a
// port number may have two digits, and 4294967295 is the largest baud rate that fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(Table, GoodSettings,
                         testing::Values(GoodCase{"COM1:2400,n,8,1", 2400, 'n', 8, 1},
                                         GoodCase{"COM4:2400,n,8,1", 2400, 'n', 8, 1},
                                         GoodCase{"COM2:9600,e,7,2", 9600, 'e', 7, 2},
                                         GoodCase{"COM3:110,O,5,1.5", 110, 'o', 5, kOneAndHalfStopBits},
                                         GoodCase{"com2:19200,M,6,1", 19200, 'm', 6, 1},
                                         GoodCase{"COM12:4294967295,S,8,2", 4294967295u, 's', 8, 2}));

class MalformedSettings : public testing::TestWithParam<const char*> {};

TEST_P(MalformedSettings, IsRefused) {
    DCB dcb;
    EXPECT_EQ(ParseCommSettings(GetParam(), dcb), -1);
}

// 4294967296 is one past the 32-bit range and must not wrap to 0. Signs, trailing blanks and a
// surplus comma are refused as well, so the whole text has to match.
INSTANTIATE_TEST_SUITE_P(Table, MalformedSettings,
                         testing::Values("", "COM2", "COM2:", "COM:2400,n,8,1", "2400,n,8,1", "LPT1:2400,n,8,1",
                                         "COM2 2400,n,8,1", "COM2:0,n,8,1", "COM2:-2400,n,8,1", "COM2:+2400,n,8,1",
                                         "COM2:24a0,n,8,1", "COM2:4294967296,n,8,1", "COM2:2400,x,8,1",
                                         "COM2:2400,,8,1", "COM2:2400,nn,8,1", "COM2:2400,n,4,1", "COM2:2400,n,9,1",
                                         "COM2:2400,n,,1", "COM2:2400,n,8,0", "COM2:2400,n,8,3", "COM2:2400,n,8,1.2",
                                         "COM2:2400,n,8,", "COM2:2400,n,8", "COM2:2400,n,8,1,", "COM2:2400,n,8,1 ",
                                         "COM2:2400;n;8;1"));

TEST(CommSettings, NullTextIsRefused) {
    DCB dcb;
    EXPECT_EQ(ParseCommSettings(nullptr, dcb), -1);
}

TEST(CommSettings, LeavesFlowControlAndPortAlone) {
    DCB dcb;
    dcb.Id = 7;
    // Set to true beforehand, so a parser that reset the whole DCB would be caught.
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = true;
    ASSERT_EQ(ParseCommSettings("COM2:2400,n,8,1", dcb), 0);
    EXPECT_EQ(dcb.Id, 7);
    EXPECT_TRUE(dcb.fOutxCtsFlow);
    EXPECT_TRUE(dcb.fOutxDsrFlow);
    EXPECT_TRUE(dcb.fOutX);
    EXPECT_TRUE(dcb.fInX);
}

TEST(CommSettings, MalformedStringKeepsWhatCameBeforeTheFault) {
    DCB dcb;
    dcb.ByteSize = 6;
    dcb.StopBits = 2;
    // Fields are stored from left to right as they are read: 4800 and 'e' are in place when the 9
    // is refused, so data bits and stop bits keep their earlier 6 and 2.
    ASSERT_EQ(ParseCommSettings("COM2:4800,e,9,1", dcb), -1);
    EXPECT_EQ(dcb.BaudRate, 4800u);
    EXPECT_EQ(dcb.Parity, 'e');
    EXPECT_EQ(dcb.ByteSize, 6);
    EXPECT_EQ(dcb.StopBits, 2);
}

}  // namespace
