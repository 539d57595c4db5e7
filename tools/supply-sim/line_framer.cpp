/*
 * Builds lines in partial_, which lives on between calls, so a line split over two reads comes out
 * whole and the LF of CR LF finds it empty.
 */
#include "line_framer.h"

#include "protocol/protocol.h"

namespace sim {

std::vector<std::string> LineFramer::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    const auto finish = [&] {
        if (!partial_.empty()) lines.push_back(std::move(partial_));
        partial_.clear();
    };
    for (char c : bytes) {
        if (c == protocol::kCR || c == protocol::kLF) {
            finish();
            continue;
        }
        partial_ += c;
        if (partial_.size() == kMaxLine) finish();
    }
    return lines;
}

}  // namespace sim
