// A pseudo-terminal whose far end the bench reads itself: the program opens
// the slave as its serial port, a thread reads the master and notes when each
// chunk of bytes arrived.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pseudo_terminal.h"

// CLOCK_MONOTONIC in nanoseconds: the one clock every bench program compares.
std::int64_t MonotonicNs();

class PtyTap {
public:
    PtyTap();
    ~PtyTap();
    PtyTap(const PtyTap&) = delete;
    PtyTap& operator=(const PtyTap&) = delete;

    const std::string& SlavePath() const { return terminal_.SlavePath(); }

    struct Byte {
        char c;
        std::int64_t ns;  // when the read that brought it returned
    };
    // Everything read so far.
    std::vector<Byte> Received() const;
    // When the first byte came, if one did.
    std::optional<std::int64_t> FirstByteNs() const;

private:
    void Read();
    sim::PseudoTerminal terminal_;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<Byte> received_;
    std::thread reader_;
};
