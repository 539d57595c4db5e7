/*
 * Frames text as an event and queues bytes for one client, with taken_ marking how far Take has
 * got in pending_.
 */
#include "http/event_stream.h"

#include <algorithm>
#include <cstring>

namespace http {

std::string EventText(std::string_view data) {
    std::string text;
    for (std::size_t start = 0;;) {
        // On the last line nothing is found and end becomes data.size(), so empty data still gives
        // one data line.
        const std::size_t end = std::min(data.find_first_of("\r\n", start), data.size());
        text += "data: ";
        text += data.substr(start, end - start);
        text += '\n';
        if (end == data.size()) break;
        start = end + (data.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return text + '\n';
}

bool EventBacklog::Add(std::string_view event) {
    // Only waiting bytes count: with a bound of 100, 80 pending and 50 taken, an event of 70 fits
    // and one of 71 does not.
    if (pending_.size() - taken_ + event.size() > bound_) return false;
    // What was taken goes before what comes.
    pending_.erase(0, taken_);
    taken_ = 0;
    pending_ += event;
    return true;
}

std::size_t EventBacklog::Take(char* out, std::size_t size) {
    const std::size_t n = std::min(size, pending_.size() - taken_);
    std::memcpy(out, pending_.data() + taken_, n);
    taken_ += n;
    return n;
}

}  // namespace http
