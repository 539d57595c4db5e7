// Faults laid on the replies for tests: some replies dropped, and junk bytes
// sent between replies. Both come from one seeded generator, so a seed gives
// the same faults on every run and every platform.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace sim {

class ReplyFaults {
public:
    // garbageRate 0..1: junk bytes sent per reply byte, on average.
    // dropPercent 0..100: share of replies not sent at all.
    ReplyFaults(double garbageRate, int dropPercent, std::uint32_t seed);

    // The bytes to send for reply: nothing when dropped, otherwise junk then
    // the reply unchanged. The junk never holds a reply tag, so a panel reading
    // tagged fields passes over it.
    std::string Shape(const std::string& reply);

private:
    double Chance();

    double garbageRate_;
    int dropPercent_;
    std::mt19937 random_;
    std::string junk_;
};

}  // namespace sim
