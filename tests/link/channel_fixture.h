// A fresh channel over the scripted port and pump for every test.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "panel/open_failure_box.h"

class ChannelTest : public ::testing::Test {
protected:
    // Opens a port index as start-up does, with its box and note on a
    // failure; the open's code.
    std::uint8_t OpenShown(std::int16_t index) {
        const PortOpen open = OpenPortByIndex(Com2, index);
        ShowOpenFailure(open, owner);
        return open.code;
    }
    // Opens COM2 as start-up does and forgets what the open recorded.
    void OpenCom2() {
        ASSERT_EQ(OpenShown(1), kOpenOk);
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
    COMMIO Com2{port, toolkit};
};
