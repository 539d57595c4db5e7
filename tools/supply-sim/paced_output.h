// The replies waiting to go out, released no faster than a serial line at the
// chosen baud rate would carry them (ten bits a byte).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class PacedOutput {
public:
    using Clock = std::chrono::steady_clock;

    // baud 0: no pacing, everything waiting is due at once.
    explicit PacedOutput(int baud);

    void Add(std::string_view bytes, Clock::time_point now);
    // The waiting bytes whose time has come, oldest first.
    std::string_view Due(Clock::time_point now) const;
    // The first count bytes of Due went out at now.
    void Consume(std::size_t count, Clock::time_point now);
    // How long until the next byte is due; nullopt when nothing waits.
    std::optional<Clock::duration> Wait(Clock::time_point now) const;

private:
    Clock::duration byteTime_;
    std::string pending_;
    Clock::time_point nextAt_;
};

}  // namespace sim
