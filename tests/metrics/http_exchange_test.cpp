/*
 * Checks AnswerHttpRequest, which judges the bytes received so far and either waits for more or
 * responds with a status. One table covers the kind of answer and the status, a second whether the
 * connection may stay open and where the next request starts. The plain tests after them pin whole
 * response texts and count how often the body is made. No socket is involved: a row hands over its
 * input as one string, so no case depends on another.
 */
#include "metrics/http_exchange.h"

#include <gtest/gtest.h>

namespace {

// The limit passed as the largest head. It must stay at 63 or more: the chunked_body head is 24 +
// 9 + 28 + 2 = 63 bytes, and a lower limit would turn its expected 405 into a 431.
constexpr std::size_t kMax = 64;

// Passed as a function, not as text, so the code under test decides whether to call it. Its 5
// bytes are the Content-Length expected further down.
std::string Body() { return "up 1\n"; }

struct ExchangeCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique in its table and made
    // of letters, digits and underscores.
    const char* name;
    // A std::string because a row may hold a NUL byte, where a C string would end.
    std::string received;
    HttpAnswer::Kind kind;
    // 0 goes with kWait, as there is no status until something is answered.
    int status;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchange, Answer) {
    const HttpAnswer answer = AnswerHttpRequest(GetParam().received, kMax, Body);
    EXPECT_EQ(answer.kind, GetParam().kind);
    EXPECT_EQ(answer.status, GetParam().status);
    // A waiting answer has no status line to check. The version is HTTP/1.1 even in reply to an
    // HTTP/1.0 request, and the space after the status ends the number.
    if (answer.kind == HttpAnswer::kRespond) {
        EXPECT_TRUE(answer.response.starts_with("HTTP/1.1 " + std::to_string(GetParam().status) + ' '))
            << answer.response;
    }
}

const HttpAnswer::Kind kWait = HttpAnswer::kWait;
const HttpAnswer::Kind kRespond = HttpAnswer::kRespond;

// A CR as the last byte waits, since its LF may still come, but a CR followed by another character
// is refused at once. Methods are case-sensitive (get is a 405), while header names and the http
// scheme are not. Bytes above 0x7F pass in a header value but not in the request line. The size
// limit ignores what follows the head: bytes_after_a_small_head sends 25 + 128 = 153 bytes and
// still gets 200, whereas incomplete_past_the_limit is refused at 23 + 3 + 64 = 90 bytes without
// any blank line.
INSTANTIATE_TEST_SUITE_P(
    Requests, Exchange,
    ::testing::Values(
        ExchangeCase{"good", "GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 200},
        ExchangeCase{"http10_without_host", "GET /metrics HTTP/1.0\r\n\r\n", kRespond, 200},
        ExchangeCase{"bare_lf_lines", "GET /metrics HTTP/1.1\nHost: a\n\n", kRespond, 200},
        ExchangeCase{"query_ignored", "GET /metrics?x=1 HTTP/1.0\r\n\r\n", kRespond, 200},
        ExchangeCase{"host_any_case", "GET /metrics HTTP/1.1\r\nhOsT: a\r\n\r\n", kRespond, 200},
        ExchangeCase{"header_value_utf8", "GET /metrics HTTP/1.1\r\nHost: a\r\nX: \xC3\xA9\r\n\r\n", kRespond, 200},
        ExchangeCase{"nothing_yet", "", kWait, 0},
        ExchangeCase{"request_line_only", "GET /metrics HTTP/1.1\r\n", kWait, 0},
        ExchangeCase{"cr_at_the_end", "GET /metrics HTTP/1.1\r", kWait, 0},
        ExchangeCase{"root", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 404},
        ExchangeCase{"longer_path", "GET /metricsx HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 404},
        ExchangeCase{"post", "POST /metrics HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 405},
        ExchangeCase{"head", "HEAD /metrics HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 405},
        ExchangeCase{"lower_case_get", "get /metrics HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 405},
        ExchangeCase{"no_version", "GET /metrics\r\n\r\n", kRespond, 400},
        ExchangeCase{"http2", "GET /metrics HTTP/2.0\r\nHost: a\r\n\r\n", kRespond, 400},
        ExchangeCase{"two_spaces", "GET  /metrics HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 400},
        ExchangeCase{"absolute_form", "GET http://a:9105/metrics HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 200},
        ExchangeCase{"absolute_form_no_path", "GET HTTP://a HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 404},
        ExchangeCase{"asterisk_form", "GET * HTTP/1.1\r\nHost: a\r\n\r\n", kRespond, 400},
        ExchangeCase{"http11_without_host", "GET /metrics HTTP/1.1\r\n\r\n", kRespond, 400},
        ExchangeCase{"two_hosts", "GET /metrics HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", kRespond, 400},
        ExchangeCase{"space_before_colon", "GET /metrics HTTP/1.1\r\nHost : a\r\n\r\n", kRespond, 400},
        ExchangeCase{"no_colon", "GET /metrics HTTP/1.1\r\nHost a\r\n\r\n", kRespond, 400},
        ExchangeCase{"folded_header", "GET /metrics HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", kRespond, 400},
        ExchangeCase{"empty_line_first", "\r\n\r\n", kRespond, 400},
        ExchangeCase{"bare_cr_inside", "GET /metrics\rHTTP/1.1", kRespond, 400},
        // Noise is refused as soon as it shows, not when a blank line comes.
        ExchangeCase{"nul_byte", std::string("GE\0T", 4), kRespond, 400},
        ExchangeCase{"high_bytes_in_request_line", "\xFF\xFE\x80", kRespond, 400},
        ExchangeCase{"tls_hello", "\x16\x03\x01\x02", kRespond, 400},
        // The limit holds for the head: exactly kMax is served, one more refused.
        ExchangeCase{"head_at_the_limit", "GET /metrics HTTP/1.0\r\nX: " + std::string(kMax - 30, 'a') + "\r\n\r\n",
                     kRespond, 200},
        ExchangeCase{"head_past_the_limit", "GET /metrics HTTP/1.0\r\nX: " + std::string(kMax - 29, 'a') + "\r\n\r\n",
                     kRespond, 431},
        ExchangeCase{"incomplete_past_the_limit", "GET /metrics HTTP/1.0\r\nX: " + std::string(kMax, 'a'), kRespond,
                     431},
        ExchangeCase{"bytes_after_a_small_head", "GET /metrics HTTP/1.0\r\n\r\n" + std::string(2 * kMax, 'a'), kRespond,
                     200}),
    [](const auto& info) { return std::string(info.param.name); });

struct PersistenceCase {
    const char* name;
    std::string received;
    int status;
    bool keepOpen;
    // Covers the head with its blank line but no body, and is 0 when the head is over the limit.
    std::size_t requestBytes;  // where the next request starts
};
void PrintTo(const PersistenceCase& c, std::ostream* os) { *os << c.name; }

class Persistence : public ::testing::TestWithParam<PersistenceCase> {};

TEST_P(Persistence, KeepsTheConnectionOnlyWhenTheNextRequestCanFollow) {
    const HttpAnswer answer = AnswerHttpRequest(GetParam().received, kMax, Body);
    // Fatal, because the fields below mean something only for a request that was answered.
    ASSERT_EQ(answer.kind, HttpAnswer::kRespond);
    EXPECT_EQ(answer.status, GetParam().status);
    EXPECT_EQ(answer.keepOpen, GetParam().keepOpen);
    EXPECT_EQ(answer.requestBytes, GetParam().requestBytes);
    // The header has to agree with keepOpen, or the client would wrongly reuse or drop the
    // connection. The line breaks on both sides make the whole header line match, not just the
    // start of a longer value.
    const std::string said = GetParam().keepOpen ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n";
    EXPECT_NE(answer.response.find(said), std::string::npos) << answer.response;
}

// 23 bytes of request line, 9 of Host and 2 of blank line make 34. The pipelined row sends it
// twice, 68 bytes, and still expects 34.
const std::string kKept = "GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n";

// HTTP/1.1 stays open unless some Connection header lists close as a whole option, in any case;
// HTTP/1.0 closes unless keep-alive is listed, and close wins when both are. A 404 or 405 alone
// does not end the connection, as the end of the request is still known. The byte counts are
// written out by hand: http11_close is 23 + 9 + 19 + 2 = 53, and with_a_body is 54 out of 56
// received, because the body "ab" is not counted. Changing a row's text means counting again.
INSTANTIATE_TEST_SUITE_P(
    Requests, Persistence,
    ::testing::Values(
        PersistenceCase{"http11", kKept, 200, true, kKept.size()},
        PersistenceCase{"http11_close", "GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 200, false,
                        53},
        PersistenceCase{"close_among_options", "GET /metrics HTTP/1.1\r\nHost: a\r\nconnection: TE ,  Close\r\n\r\n",
                        200, false, 59},
        PersistenceCase{"close_in_a_second_header",
                        "GET / HTTP/1.1\r\nHost: a\r\nConnection: te\r\nConnection: close\r\n\r\n", 404, false, 62},
        PersistenceCase{"closed_not_a_close", "GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: closed\r\n\r\n", 200,
                        true, 54},
        PersistenceCase{"http10", "GET /metrics HTTP/1.0\r\n\r\n", 200, false, 25},
        PersistenceCase{"http10_keep_alive", "GET /metrics HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", 200, true, 49},
        PersistenceCase{"http10_keep_alive_and_close", "GET /metrics HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n",
                        200, false, 56},
        PersistenceCase{"not_found_keeps", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 404, true, 27},
        PersistenceCase{"wrong_method_keeps", "PUT /metrics HTTP/1.1\r\nHost: a\r\n\r\n", 405, true, 34},
        // Its body would be taken for the next request.
        PersistenceCase{"with_a_body", "POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\nab", 405, false,
                        54},
        PersistenceCase{"chunked_body", "POST /metrics HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", 405,
                        false, 63},
        PersistenceCase{"empty_body_keeps", "GET /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", 200, true,
                        53},
        // Where the next would start is not known after a malformed one.
        PersistenceCase{"oversized", "GET /metrics HTTP/1.1\r\nHost: a\r\nX: " + std::string(kMax, 'a'), 431, false, 0},
        PersistenceCase{"malformed", "GET /metrics HTTP/1.1\r\nno colon\r\n\r\n", 400, false, 35},
        // Only the first request counts; the next one waits its turn.
        PersistenceCase{"pipelined", kKept + kKept, 200, true, kKept.size()},
        PersistenceCase{"noise_after_a_request", kKept + std::string("\0\xff", 2), 200, true, kKept.size()},
        PersistenceCase{"bare_lf_head", "GET /metrics HTTP/1.1\nHost: a\n\nGET", 200, true, 31}),
    [](const auto& info) { return std::string(info.param.name); });

// 23 bytes of request line, 3 of "X: ", 34 of padding and 4 of line ends give 64; the row past the
// limit has one more pad byte and so 65.
TEST(Exchange, HeadAtTheLimitIsExactlyTheLimit) {
    // Guards the table's arithmetic: the two limit rows straddle kMax.
    EXPECT_EQ(("GET /metrics HTTP/1.0\r\nX: " + std::string(kMax - 30, 'a') + "\r\n\r\n").size(), kMax);
}

// Compares whole responses, so header order, spelling and line ends are fixed too. Both requests
// are HTTP/1.0 without keep-alive, which is why both responses say close.
TEST(Exchange, ResponsesSayTheirLengthTypeAndClose) {
    const HttpAnswer ok = AnswerHttpRequest("GET /metrics HTTP/1.0\r\n\r\n", kMax, Body);
    EXPECT_EQ(ok.response,
              "HTTP/1.1 200 OK\r\n"
              "Content-Type: text/plain; version=0.0.4\r\n"
              "Content-Length: 5\r\n"
              "Connection: close\r\n"
              "\r\n"
              "up 1\n");
    // HTTP wants an Allow header in a 405. The length of 19 includes the newline after the 18
    // characters of text.
    const HttpAnswer wrongMethod = AnswerHttpRequest("PUT /metrics HTTP/1.0\r\n\r\n", kMax, Body);
    EXPECT_EQ(wrongMethod.response,
              "HTTP/1.1 405 Method Not Allowed\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n"
              "Content-Length: 19\r\n"
              "Allow: GET\r\n"
              "Connection: close\r\n"
              "\r\n"
              "Method Not Allowed\n");
}

TEST(Exchange, TheBodyIsMadeOnlyForAGoodRequest) {
    int made = 0;
    // Counts through a reference, so the calls are seen even if the callable is copied on the way.
    const auto body = [&] {
        ++made;
        return std::string("x\n");
    };
    AnswerHttpRequest("GET / HTTP/1.0\r\n\r\n", kMax, body);
    // The blank line is missing, so this one is still waiting and must not make a body yet.
    AnswerHttpRequest("GET /metrics HTTP/1.0\r\n", kMax, body);
    // Checked before the good request, or a body made too early could not be told from the one
    // that is due.
    EXPECT_EQ(made, 0);
    AnswerHttpRequest("GET /metrics HTTP/1.0\r\n\r\n", kMax, body);
    EXPECT_EQ(made, 1);
}

}  // namespace
