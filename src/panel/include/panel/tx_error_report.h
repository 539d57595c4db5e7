// The failed-send box. Ticks keep coming while a box is open and a dead line
// fails every query, so boxes would pile up: one is open at a time, and a
// query that keeps failing reports only the first failure of its run, which
// ends when a query or a command goes out (a refused one does not count).
// How the box shows is the owner's: a window's box, or a line without one.
#pragma once

#include <cstdint>
#include <functional>

#include "supply/supply_session.h"

class TxErrorReport {
public:
    // show: shows kTxErrorText and returns once it has been answered.
    explicit TxErrorReport(std::function<void()> show) : show_(std::move(show)) {}

    // The session's result of a send.
    void Sent(supply::SendKind kind, std::int16_t result, bool refused);

    // TxString's result for a poll query; refused: another send held the
    // line, so nothing went out.
    void Query(std::int16_t result, bool refused);
    // TxString's result for a key's command: every failure reports unless a box is open.
    void Command(std::int16_t result, bool refused);
    // The port was reopened: the next failing query reports again.
    void Forget() { queryReported_ = false; }
    // Called for every failed send, whether a box shows for it or not.
    void OnFailure(std::function<void()> failed) { failed_ = std::move(failed); }
    // While quiet() holds a failure shows nothing, and a query's first
    // failure after it still reports: for an owner that has said already why
    // no send can go out (a port that never opened).
    void QuietWhile(std::function<bool()> quiet) { quiet_ = std::move(quiet); }

private:
    // Counts the failure; true when it is to show nothing.
    bool Failed();
    void Show();

    std::function<void()> show_;
    std::function<void()> failed_;
    std::function<bool()> quiet_;
    bool open_ = false;
    bool queryReported_ = false;
};
