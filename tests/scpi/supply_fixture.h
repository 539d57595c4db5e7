// The real supply session over the fake port and the scripted toolkit, for the
// gateway's tests: the supply's replies scripted a cycle at a time, and the
// command lines that went out read off the wire.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "protocol/protocol.h"
#include "supply/supply_session.h"

namespace scpi_test {

inline constexpr int kTicksPerCycle = 10;

// A supply with the output on, in remote operation.
inline constexpr const char* kOnRemote = "V12.00A0.480W005.8U15I1.50P060F100010B000D000";

class SupplyFixture {
public:
    SupplyFixture() { OpenPortByIndex(Com2, 1); }
    ~SupplyFixture() {
        ClosePort(Com2);
        Com2.CommId = -1;
    }
    SupplyFixture(const SupplyFixture&) = delete;
    SupplyFixture& operator=(const SupplyFixture&) = delete;

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) supply.Tick();
    }
    // Ticks to the end of the cycle in progress, the supply saying reply in it
    // (nothing: silent).
    void EndCycle(const std::string& reply) {
        port.Receive(reply);
        do supply.Tick();
        while (supply.CycleDone == 0);
    }
    // One tick, with the supply answering every cycle from its first query.
    void Serve(const std::string& reply) {
        if (supply.PollStep == 0) port.Receive(reply);
        supply.Tick();
    }
    // Every command line that has gone out so far, the poll's queries left out.
    const std::vector<std::string>& Wire() {
        const std::string sent = port.TakeSent();
        for (std::size_t start = 0; start < sent.size();) {
            std::size_t end = sent.find("\r\n", start);
            if (end == std::string::npos) end = sent.size();
            const std::string line = sent.substr(start, end - start);
            start = end + 2;
            bool query = false;
            for (const char* poll : protocol::kQueries) query = query || line == poll;
            if (!query) wire_.push_back(line);
        }
        return wire_;
    }

    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    supply::SupplySession supply{Com2};

private:
    std::vector<std::string> wire_;
};

}  // namespace scpi_test
