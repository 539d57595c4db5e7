#include "paced_output.h"

#include <algorithm>

namespace sim {

namespace {

constexpr long long kBitsPerByte = 10;  // start, eight data bits, stop
// Lateness the line makes up for by sending faster; after a longer stand-still
// (the reader not taking bytes) it starts again at its own pace.
constexpr auto kCatchUp = std::chrono::milliseconds(10);

}  // namespace

PacedOutput::PacedOutput(int baud)
    : byteTime_(baud == 0 ? Clock::duration::zero()
                          : std::chrono::duration_cast<Clock::duration>(
                                std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL / baud))) {}

void PacedOutput::Add(std::string_view bytes, Clock::time_point now) {
    if (pending_.empty()) nextAt_ = std::max(nextAt_, now);
    pending_ += bytes;
}

std::string_view PacedOutput::Due(Clock::time_point now) const {
    if (byteTime_ == Clock::duration::zero()) return pending_;
    const auto from = std::max<Clock::time_point>(nextAt_, now - kCatchUp);
    if (now < from) return {};
    const auto count = static_cast<std::size_t>(1 + (now - from) / byteTime_);
    return std::string_view(pending_).substr(0, count);
}

void PacedOutput::Consume(std::size_t count, Clock::time_point now) {
    pending_.erase(0, count);
    nextAt_ = std::max<Clock::time_point>(nextAt_, now - kCatchUp) + static_cast<long long>(count) * byteTime_;
}

std::optional<PacedOutput::Clock::duration> PacedOutput::Wait(Clock::time_point now) const {
    if (pending_.empty()) return std::nullopt;
    return std::max(Clock::duration::zero(), nextAt_ - now);
}

}  // namespace sim
