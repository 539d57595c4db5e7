// The real supply session over an open fake port, with the program's globals
// made anew: for the tools that take the session's readings. Time is counted
// in ticks, a tenth of a cycle each.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "supply/supply_session.h"

// What the supply does in a test, one step at a time.
struct SessionStep {
    enum Kind { kAnswer, kSilent, kOffline, kReopened } kind;
    const char* text = "";  // the answer's
};
inline SessionStep Answering(const char* text) { return {SessionStep::kAnswer, text}; }
inline constexpr SessionStep kSilentCycle{SessionStep::kSilent};
inline constexpr SessionStep kGoneOffline{SessionStep::kOffline};
inline constexpr SessionStep kPortReopened{SessionStep::kReopened};

class SessionFixture {
public:
    static constexpr int kTicksPerCycle = 10;
    static constexpr std::chrono::milliseconds kTick{100};

    SessionFixture() { OpenPortByIndex(Com2, 1); }
    ~SessionFixture() {
        ClosePort(Com2);
        Com2.CommId = -1;
    }
    SessionFixture(const SessionFixture&) = delete;
    SessionFixture& operator=(const SessionFixture&) = delete;

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            elapsed += kTick;
            session.Tick();
        }
    }
    // A whole cycle in which the supply answers with text, a line after each
    // query as it does, so that the answer keeps it online.
    void Answer(const std::string& text) {
        std::size_t from = 0;
        for (int i = 0; i < kTicksPerCycle; ++i) {
            const std::size_t end = text.find('\n', from);
            const std::size_t to = i == kTicksPerCycle - 2 || end == std::string::npos ? text.size() : end + 1;
            port.Receive(text.substr(from, to - from));
            from = to;
            Tick();
        }
    }
    // A whole cycle with no reply: not yet long enough for the offline display.
    void Silent() { Tick(kTicksPerCycle); }
    // Silent until the offline display has come.
    void Offline() { Tick(2 * kTicksPerCycle); }
    void Play(const std::vector<SessionStep>& steps) {
        for (const SessionStep& step : steps) {
            switch (step.kind) {
                case SessionStep::kAnswer: Answer(step.text); break;
                case SessionStep::kSilent: Silent(); break;
                case SessionStep::kOffline: Offline(); break;
                case SessionStep::kReopened: session.Reopened(); break;
            }
        }
    }

    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    supply::SupplySession session{Com2};
    std::chrono::milliseconds elapsed{0};
};
