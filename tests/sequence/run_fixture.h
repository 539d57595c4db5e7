// A run against a sink that holds each command until the test lets it out, a
// clock the test moves, and readings made by hand.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sequence/sequence_run.h"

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

inline Step MakeStep(double dwell, double volts, double amps) {
    Step step;
    step.dwellSeconds = dwell;
    step.voltage = volts;
    step.current = amps;
    return step;
}

struct RunHarness {
    static constexpr auto kCycle = 1s;

    void Begin(std::vector<Step> steps, int repeat = 1) {
        run = std::make_unique<SequenceRun>(
            std::move(steps), SequenceRun::Options{repeat, kCycle},
            [this](std::string line, std::function<void()> sent) { queued.push_back({std::move(line), std::move(sent)}); },
            [this] { return now; });
        run->Start();
    }

    // Lets out every queued command, in order, as the panel would between ticks.
    void Flush() {
        while (!queued.empty()) {
            Queued next = std::move(queued.front());
            queued.erase(queued.begin());
            wire.push_back(next.line);
            next.sent();
        }
    }

    void Cycle() { run->OnReadings(Make(supply)); }
    void Tick(std::chrono::milliseconds step) {
        now += step;
        run->OnTick(now);
    }
    // Moves the clock in ticks of 100 ms, a cycle's readings every ten.
    void Poll(std::chrono::milliseconds span) {
        for (auto left = span; left > 0ms; left -= 100ms) {
            Tick(100ms);
            if (++ticks % 10 == 0) Cycle();
            Flush();
        }
    }

    std::vector<std::string> TakeWire() { return std::exchange(wire, {}); }

    struct Queued {
        std::string line;
        std::function<void()> sent;
    };
    std::vector<Queued> queued;
    std::vector<std::string> wire;
    SequenceRun::Clock::time_point now{};
    SupplyState supply;
    int ticks = 0;
    std::unique_ptr<SequenceRun> run;
};

}  // namespace sequence_test
