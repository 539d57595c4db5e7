// The metrics endpoint's side of one HTTP/1.x exchange: the bytes a
// connection has sent so far in, what to do with them out. One request a
// connection: every response closes it. Plain C++.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kMetricsPath = "/metrics";

struct HttpAnswer {
    enum Kind {
        kWait,     // the request is not complete yet
        kClose,    // close without a word: larger than allowed
        kRespond,  // send the response, then close
    };
    Kind kind = kWait;
    std::string response;
    int status = 0;  // of the response
};

// GET /metrics is answered 200 with the body made now; another path 404,
// another method 405, anything not a request 400, as soon as it shows.
HttpAnswer AnswerHttpRequest(std::string_view received, std::size_t maxRequestBytes,
                             const std::function<std::string()>& metricsBody);
