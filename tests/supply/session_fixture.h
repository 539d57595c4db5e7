// A session over an open fake port with the scripted toolkit: ticks in,
// the wire and the outcomes out.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "supply/supply_session.h"

inline constexpr int kTicksPerCycle = 10;
inline constexpr supply::Origin kClientA{supply::OriginKind::NetworkClient, 1};
inline constexpr supply::Origin kClientB{supply::OriginKind::NetworkClient, 2};

// The status field of a supply in remote, with its output as given.
inline std::string StatusReply(bool output) { return output ? "F100010\r\n" : "F000010\r\n"; }

class SessionTest : public ::testing::Test {
public:
    SessionTest() { OpenPortByIndex(Com2, 1); }
    ~SessionTest() override {
        ClosePort(Com2);
        Com2.CommId = -1;
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) session.Tick();
    }
    // Ticks to the end of the cycle in progress, then one whole cycle that
    // the supply answers with text; a line end follows every later query, as
    // a supply that answers each one keeps the line busy.
    void Answer(const std::string& text) {
        while (session.PollStep != 0) Tick();
        port.Receive(text);
        for (int i = 0; i < kTicksPerCycle; ++i) {
            Tick();
            port.Receive("\n");
        }
        port.rxData.clear();
    }
    // A whole cycle with no reply.
    void Silent() {
        while (session.PollStep != 0) Tick();
        Tick(kTicksPerCycle);
    }
    // The commands on the wire so far, the poll's queries left out.
    std::vector<std::string> Commands() {
        std::vector<std::string> lines;
        const std::string sent = port.TakeSent();
        for (std::size_t at = 0; at < sent.size();) {
            const std::size_t end = sent.find("\r\n", at);
            const std::string line = sent.substr(at, end - at);
            at = end == std::string::npos ? sent.size() : end + 2;
            if (line.size() > 1) lines.push_back(line);
        }
        return lines;
    }
    // Logs what became of a command.
    supply::Done Log(std::string name) {
        return [this, name](const Result& r) {
            outcomes.push_back(name + (r.ok() ? ": ok" : r.refused() ? ": refused: " : ": failed: ") + r.reason());
        };
    }

    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    supply::SupplySession session{Com2};
    std::vector<std::string> outcomes;
};
