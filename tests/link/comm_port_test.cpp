/*
 * Checks that Port() still gives a usable object after SetPort(nullptr), and that the operations
 * tried on it report failure.
 */
#include <gtest/gtest.h>

#include "protocol/comm_port.h"

namespace {

TEST(NoPortTable, EveryOperationFailsWithoutATable) {
    // Kept for the restore below, since SetPort outlasts this test.
    CommPort* const before = &Port();
    SetPort(nullptr);
    CommPort& none = Port();

    DCB dcb;
    char byte = 0;
    EXPECT_EQ(none.OpenComm("COM2", 1024, 128), IE_BADID);
    EXPECT_LT(none.BuildCommDCB("COM2:2400,n,8,1", dcb), 0);
    EXPECT_LT(none.SetCommState(dcb), 0);
    EXPECT_NE(none.TransmitCommChar(0, 'V'), 0);
    EXPECT_LE(none.ReadComm(0, &byte, 1), 0);
    EXPECT_NE(none.CloseComm(0), 0);

    SetPort(before);
}

}  // namespace
