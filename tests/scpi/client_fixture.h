// A client's session on the real supply session over the fake port: the
// supply made to report a state, the client's lines fed, its replies and its
// error queue read as a client reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scpi/session.h"
#include "scpi/supply_fixture.h"

namespace scpi_test {

enum class State { kNoReading, kOffline, kRemote, kLocal, kOutputOff, kOvertemp, kNoStatus, kCurrentMissing };

// What the supply says in a cycle to show the state.
inline std::string ReplyOf(State state) {
    switch (state) {
        case State::kLocal: return "V12.00A0.480W005.8U15I1.50P060F100000B000D000";
        case State::kOutputOff: return "V12.00A0.480W005.8U15I1.50P060F000010B000D000";
        case State::kOvertemp: return "V12.00A0.480W005.8U15I1.50P060F110010B000D000";
        case State::kNoStatus: return "V12.00A0.480W005.8U15I1.50P060B000D000";
        case State::kCurrentMissing: return "V12.00W005.8U15I1.50P060F100010B000D000";
        default: return kOnRemote;
    }
}

class SessionTest : public ::testing::Test, public SupplyFixture {
protected:
    // The supply reports the state in a whole cycle; the wire is cleared of it.
    void Report(State state) {
        if (state == State::kNoReading) return;
        EndCycle(ReplyOf(state));
        // Heard from once, then silent until taken for gone.
        for (int i = 0; i < 100 && state == State::kOffline && supply.Current().online; ++i) Tick();
        ASSERT_EQ(supply.Current().online, state != State::kOffline);
        Wire();
    }
    // Ticks until nothing of the client's waits any more, the supply answering
    // each cycle with reply (nothing: silent).
    void Flush(const std::string& reply = {}, scpi::Session* client = nullptr) {
        scpi::Session& waiting = client != nullptr ? *client : session;
        for (int i = 0; i < 1000 && (waiting.Waiting() > 0 || supply.Waiting() > 0); ++i) Serve(reply);
        ASSERT_EQ(waiting.Waiting(), 0u);
    }
    void Feed(std::string_view line) { session.Feed(line); }
    std::string TakeReplies() { return std::exchange(replies, {}); }
    // Reads the queue as a client does.
    std::vector<int> Errors() {
        const std::size_t asked = supply.Waiting();
        std::vector<int> codes;
        for (;;) {
            Feed("SYST:ERR?");
            const std::string reply = TakeReplies();
            if (reply == "0,\"No error\"\n" || codes.size() > scpi::ErrorQueue::kCapacity) break;
            codes.push_back(std::stoi(reply));
        }
        EXPECT_EQ(supply.Waiting(), asked);
        return codes;
    }
    std::vector<std::string> Keys(std::string_view key) {
        std::vector<std::string> keys;
        for (const std::string& line : Wire())
            if (line == key) keys.push_back(line);
        return keys;
    }

    // A client's place among the instrument's clients.
    supply::Origin Join(std::string address = "127.0.0.1:5025") {
        return instrument.Clients().Join(scpi::Protocol::kSocket, std::move(address), {}).value();
    }

    scpi::Instrument instrument{supply, "1.2.3"};
    std::string replies;
    int progressed = 0;
    scpi::Session session{instrument, Join(), [this](std::string text) { replies += text; }, [this] { ++progressed; }};
};

}  // namespace scpi_test
