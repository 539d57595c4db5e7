// The output switched off at the ends of a run, as the command line asks:
// once the supply first reports its state, and when the program ends,
// however it ends, within the time an ending sequence has for its own (its
// kEndingLimit).
#pragma once

#include <chrono>
#include <optional>

namespace supply {
class SupplySession;
}

class OutputOff {
public:
    OutputOff(supply::SupplySession& session, bool atStart, bool atExit);

    // The program is ending: the output key, when it is needed, goes out now.
    // False while a send is going on and the time is not up: ask again.
    bool ReadyToEnd();

private:
    supply::SupplySession& session_;
    bool atExit_;
    bool startPending_;
    std::optional<std::chrono::steady_clock::time_point> endingSince_;
};
