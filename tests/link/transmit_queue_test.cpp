// The real port table on a pseudo-terminal that reports its transmit queue as
// a serial port's driver does: the test is the device, and sends on only what
// it takes from the master.
#include <string>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "fakes/reporting_terminal.h"
#include "fakes/scoped_env.h"
#include "link/commio.h"
#include "link/posix_comm_port.h"

namespace {

// Two passes of the loop: the bytes taken before the first leave in the second.
void TurnTheLoop() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Bytes the port takes one by one, each let out to the device, until it refuses one.
std::size_t TakenUntilRefused(PosixCommPort& port, int id) {
    constexpr std::size_t kFarBeyondTheKernelsBuffer = 100000;
    std::size_t taken = 0;
    while (taken < kFarBeyondTheKernelsBuffer && port.TransmitCommChar(id, 'x') == 0) {
        ++taken;
        TurnTheLoop();
    }
    return taken;
}

TEST(TransmitQueue, CountsWhatTheDeviceHoldsSoThatAtMost128BytesWait) {
    ReportingTerminal terminal;
    const ScopedEnv device("ZELTRIK_COM2", terminal.SlavePath());
    PosixCommPort port;
    const int id = port.OpenComm("COM2", kRxQueue, kTxQueue);
    ASSERT_GE(id, 0);

    EXPECT_EQ(TakenUntilRefused(port, id), kTxQueue);
    EXPECT_EQ(terminal.Held(), kTxQueue) << "the bytes went to the device, which holds them";

    EXPECT_EQ(terminal.Take(100), std::string(100, 'x'));
    EXPECT_EQ(TakenUntilRefused(port, id), 100u);
    EXPECT_EQ(port.CloseComm(id), 0);
}

}  // namespace
