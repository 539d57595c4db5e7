// Cuts the received byte stream into lines. A line ends at CR, at LF or at
// CR LF; empty lines are dropped, and a line that grows past kMaxLine without
// an end is handed on as it is, so junk cannot grow the buffer without bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class LineFramer {
public:
    static constexpr std::size_t kMaxLine = 256;

    // The lines that bytes completes, in order; an unfinished tail is kept.
    std::vector<std::string> Feed(std::string_view bytes);

private:
    std::string partial_;
};

}  // namespace sim
