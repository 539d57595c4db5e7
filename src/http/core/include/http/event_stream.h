// Server-Sent Events as they go out: the text of one event, and what one
// client has yet to take, bounded, so that a reader that falls behind is let
// go rather than buffered without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace http {

inline constexpr char kEventStreamType[] = "text/event-stream";

// "data: LINE\n" for each line of data (a line ends at LF, CR or CR LF), then
// the empty line that ends the event.
std::string EventText(std::string_view data);

class EventBacklog {
public:
    explicit EventBacklog(std::size_t bound) : bound_(bound) {}

    // The event whole, unless what waits would pass the bound with it:
    // false, and the client is to go.
    bool Add(std::string_view event);
    // Up to size bytes of what waits, in order; how many.
    std::size_t Take(char* out, std::size_t size);
    bool Empty() const { return pending_.size() == taken_; }

private:
    std::size_t bound_;
    std::string pending_;
    std::size_t taken_ = 0;
};

}  // namespace http
