// A run on the session over the fake port: the supply answers each poll cycle
// with the state the test sets (or stays silent while it is offline) and
// toggles its output on the output key, the session sends one waiting line a
// tick, and the run's clock is the test's.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "protocol/protocol.h"
#include "sequence/sequence_run.h"
#include "supply/supply_session.h"

namespace sequence_test {

using namespace std::chrono_literals;
using sequence::SequenceRun;
using sequence::Step;

struct SupplyState {
    double volts = 12.0;
    double amps = 0.5;
    bool output = true;
    bool remote = true;
    bool online = true;
};

inline Reading Measured(double value, const char* text) { return Reading{text, value, true}; }

inline Readings Make(const SupplyState& s) {
    Readings r;
    r.online = s.online;
    if (!s.online) return r;
    char volts[16];
    char amps[16];
    std::snprintf(volts, sizeof volts, "%05.2f", s.volts);
    std::snprintf(amps, sizeof amps, "%05.3f", s.amps);
    r.values[kVoltage] = Measured(s.volts, volts);
    r.values[kCurrent] = Measured(s.amps, amps);
    decode::Status status;
    status.output = s.output;
    status.remote = s.remote;
    r.status = status;
    return r;
}

// The supply's answer to one poll cycle.
inline std::string Reply(const SupplyState& s) {
    char text[64];
    std::snprintf(text, sizeof text, "V%05.2fA%05.3fF%c000%c0\r\n", s.volts, s.amps, s.output ? '1' : '0',
                  s.remote ? '1' : '0');
    return text;
}

inline Step MakeStep(double dwell, double volts, double amps) {
    Step step;
    step.dwellSeconds = dwell;
    step.voltage = volts;
    step.current = amps;
    return step;
}

// The session over the fake port, the channel open on it; the run fed every
// reading the session publishes.
struct SupplyHarness {
    SupplyHarness() { OpenPortByIndex(Com2, 1); }
    ~SupplyHarness() {
        ClosePort(Com2);
        Com2.CommId = -1;
    }

    // One poll tick; the supply's answer arrives for the tick that decodes.
    void PollTick() {
        if (static_cast<std::size_t>(session.PollStep) == protocol::kQueries.size() && supply.online)
            port.Receive(Reply(supply));
        session.Tick();
        Take();
    }
    // The rest of the poll cycle under way, up to its decode.
    void Cycle() {
        do PollTick();
        while (session.CycleDone == 0);
    }
    // Ticks until every waiting line has gone out, as the poll sends them.
    void Flush() {
        while (session.Waiting() > 0) PollTick();
    }
    // The lines sent besides the poll's queries, since the last call.
    std::vector<std::string> TakeWire() {
        Take();
        return std::exchange(wire, {});
    }

    // The supply takes the lines sent: the output key toggles its output.
    void Take() {
        const std::string sent = port.TakeSent();
        std::size_t from = 0;
        for (std::size_t end; (end = sent.find("\r\n", from)) != std::string::npos; from = end + 2) {
            std::string line = sent.substr(from, end - from);
            if (std::any_of(protocol::kQueries.begin(), protocol::kQueries.end(),
                            [&](const char* q) { return line == q; }))
                continue;
            if (line == protocol::kKeyOutput) supply.output = !supply.output;
            wire.push_back(std::move(line));
        }
    }

    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    supply::SupplySession session{Com2};
    SupplyState supply;
    std::vector<std::string> wire;
};

struct RunHarness : SupplyHarness {
    static constexpr auto kCycle = 1s;

    RunHarness() {
        session.AddReadingsObserver([this](const Readings& readings) {
            if (run) run->OnReadings(readings);
        });
    }

    void Begin(std::vector<Step> steps, int repeat = 1) {
        run = std::make_unique<SequenceRun>(std::move(steps), SequenceRun::Options{repeat, kCycle}, session,
                                            [this] { return now; });
        run->Start();
    }

    void Tick(std::chrono::milliseconds step) {
        now += step;
        run->OnTick(now);
    }
    // Moves the clock in ticks of 100 ms, a poll tick each, and lets every
    // line asked for meanwhile out.
    void Poll(std::chrono::milliseconds span) {
        for (auto left = span; left > 0ms; left -= 100ms) {
            Tick(100ms);
            PollTick();
            Flush();
        }
    }

    SequenceRun::Clock::time_point now{};
    std::unique_ptr<SequenceRun> run;
};

}  // namespace sequence_test
