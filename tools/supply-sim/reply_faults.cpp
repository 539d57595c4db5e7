#include "reply_faults.h"

#include <algorithm>

#include "protocol/protocol.h"

namespace sim {

namespace {

// Printable characters other than the tags of any reply field.
std::string JunkAlphabet() {
    std::string alphabet;
    for (char c = '!'; c <= '~'; ++c) {
        const bool isTag =
            c == protocol::kStatusTag || std::any_of(protocol::kFields.begin(), protocol::kFields.end(),
                                                     [c](const protocol::ReplyField& field) { return field.tag == c; });
        if (!isTag) alphabet += c;
    }
    return alphabet;
}

}  // namespace

ReplyFaults::ReplyFaults(double garbageRate, int dropPercent, std::uint32_t seed)
    : garbageRate_(garbageRate), dropPercent_(dropPercent), random_(seed), junk_(JunkAlphabet()) {}

// The engine's raw output is fixed by the standard; the distributions are not,
// so the draws are made from it directly.
double ReplyFaults::Chance() { return static_cast<double>(random_()) / 4294967296.0; }

std::string ReplyFaults::Shape(const std::string& reply) {
    if (Chance() * 100.0 < dropPercent_) return {};
    std::string bytes;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (Chance() < garbageRate_) bytes += junk_[random_() % junk_.size()];
    }
    return bytes + reply;
}

}  // namespace sim
