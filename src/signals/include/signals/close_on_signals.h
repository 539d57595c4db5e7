// SIGINT, SIGTERM and SIGHUP end the panel the way its frame's close does.
// The handler only writes to a socket; the event loop does the rest. The
// handlers stay until the process ends, so that a second signal while the
// program ends cannot end it otherwise.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class CloseOnSignals {
public:
    // close runs from the event loop once per signal; modal boxes are answered first.
    explicit CloseOnSignals(std::function<void()> close);
    ~CloseOnSignals();
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    std::function<void()> close_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
