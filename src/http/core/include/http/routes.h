// What an HTTP server answers, as data: a body made for each request at a
// path, or a stream of events at a path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

// What a body may be made from.
struct Request {
    std::string_view host;  // the Host header; empty without one
};

struct TextRoute {
    std::string path;  // "/metrics"
    std::string contentType;
    std::function<std::string(const Request&)> body;  // made anew for each request
};

// Server-Sent Events: current's data first, then each event published there.
struct EventRoute {
    std::string path;
    std::function<std::string()> current;
};

struct Routes {
    std::vector<TextRoute> text{};
    std::vector<EventRoute> events{};

    // Both sets, as one server serves them on one port.
    void Add(Routes more);
    const TextRoute* Text(std::string_view path) const;
    const EventRoute* Events(std::string_view path) const;
};

// The path of an origin-form target ("/metrics?x"), or of an absolute-form
// one ("http://host/metrics"), which a server must take too; none for any
// other form.
std::optional<std::string_view> TargetPath(std::string_view target);

}  // namespace http
