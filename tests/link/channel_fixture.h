// The channel over the scripted port and pump, with Com2 and the channel's
// globals back in their start state for every test.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"

// Com2 and the channel's globals as static initialisation leaves them.
inline void ResetChannel() {
    Com2.Dcb = DCB{};
    Com2.CommId = -1;
    Com2.NotOpened = 1;
    Com2.TxTimeout = 0;
    Com2.InTXString = 0;
    Com2.RxCnt = 0;
    std::memset(Com2.RxBuf, 0, sizeof Com2.RxBuf);
}

class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() { ResetChannel(); }
    ~ChannelTest() override { ResetChannel(); }

    // Opens COM2 as start-up does and forgets what the open recorded.
    void OpenCom2() {
        ASSERT_EQ(OpenPortByIndex(1, owner), kOpenOk);
        port.opens.clear();
        port.settings.clear();
        port.states.clear();
    }

    // The clock reads times[k] from the pump step before attempt k on; once
    // the script is used up the port takes the byte, so a wait that should
    // have ended cannot hang the test.
    void ClockAtAttempts(std::vector<std::uint32_t> times) {
        toolkit.onPump = [this, times, step = std::size_t{0}](int) mutable {
            if (step < times.size()) {
                port.now = times[step++];
            } else {
                port.refuseForever = false;
                port.refuseBytes = 0;
            }
        };
    }

    // Stands for a window: the channel only hands it on to the box.
    int ownerTag = 0;
    owl::TWindow* const owner = reinterpret_cast<owl::TWindow*>(&ownerTag);
    FakeToolkit toolkit;
    FakePort port;
};
