// The metrics endpoint's side of one HTTP/1.x exchange: the bytes a
// connection has sent so far in, what to do with its first request out, and
// whether the connection then serves the next one. Plain C++.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kMetricsPath = "/metrics";

struct HttpAnswer {
    enum Kind {
        kWait,     // the request is not complete yet
        kRespond,  // send the response, then close unless keepOpen
    };
    Kind kind = kWait;
    std::string response;
    int status = 0;  // of the response
    // The request's bytes at the front of what was received; what follows
    // them is the next request's.
    std::size_t requestBytes = 0;
    bool keepOpen = false;
};

// GET /metrics is answered 200 with the body made now; another path 404,
// another method 405, anything not a request 400, as soon as it shows, a
// head past maxRequestBytes 431.
// HTTP/1.1 keeps the connection unless the request says "close", HTTP/1.0
// only when it says "keep-alive"; after a 400, or a request with a body, the
// next request's start is unknown and the connection closes.
HttpAnswer AnswerHttpRequest(std::string_view received, std::size_t maxRequestBytes,
                             const std::function<std::string()>& metricsBody);
