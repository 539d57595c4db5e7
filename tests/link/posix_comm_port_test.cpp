/*
 * Checks what PosixCommPort answers when no device is open: unknown names, a missing device,
 * unopened identifiers and settings strings. COMn goes with identifier n - 1, in OpenComm's
 * variables as in the Id that BuildCommDCB fills in. Parsing settings needs no open port, while
 * SetCommState does.
 */
#include <gtest/gtest.h>

#include "fakes/scoped_env.h"
#include "link/posix_comm_port.h"

namespace {

class PortNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PortNameTest, NameBeyondTheFourPortsIsNoDevice) {
    PosixCommPort port;
    EXPECT_EQ(port.OpenComm(GetParam(), 1024, 128), IE_BADID);
}

// The name must match whole and in upper case: "com1" and "COM1:" fail although COM1 is a port.
INSTANTIATE_TEST_SUITE_P(Names, PortNameTest, ::testing::Values("COM5", "COM0", "com1", "COM1:", "LPT1", ""));

TEST(PosixCommPort, DeviceThatDoesNotExistDoesNotOpen) {
    const ScopedEnv device("ZELTRIK_COM3", "/nonexistent/zeltrik-tty");
    PosixCommPort port;
    EXPECT_LT(port.OpenComm("COM3", 1024, 128), 0);
    EXPECT_NE(port.CloseComm(2), 0);  // nothing was left half open
}

TEST(PosixCommPort, IdentifierOfNoOpenPortIsRefused) {
    PosixCommPort port;
    char byte = 0;
    // -1 and 4 lie just outside the identifiers 0 to 3; 0 and 3 are in range but not open, so a
    // range check alone would not refuse them.
    for (int id : {-1, 0, 3, 4}) {
        DCB dcb;
        dcb.Id = id;
        EXPECT_NE(port.TransmitCommChar(id, 'V'), 0) << id;
        EXPECT_LT(port.ReadComm(id, &byte, 1), 0) << id;
        EXPECT_LT(port.SetCommState(dcb), 0) << id;
        EXPECT_NE(port.CloseComm(id), 0) << id;
    }
}

TEST(PosixCommPort, SettingsBelongToThePortTheyName) {
    PosixCommPort port;
    for (int n = 1; n <= PosixCommPort::kPortCount; ++n) {
        DCB dcb;
        const std::string settings = "COM" + std::to_string(n) + ":2400,n,8,1";
        ASSERT_EQ(port.BuildCommDCB(settings.c_str(), dcb), 0) << settings;
        EXPECT_EQ(dcb.Id, n - 1);
        EXPECT_EQ(dcb.BaudRate, 2400u);
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.Parity, 'n');
        EXPECT_EQ(dcb.StopBits, 1);
    }
}

TEST(PosixCommPort, MalformedSettingsAreRefused) {
    PosixCommPort port;
    DCB dcb;
    EXPECT_LT(port.BuildCommDCB("COM2:fast", dcb), 0);
}

}  // namespace
