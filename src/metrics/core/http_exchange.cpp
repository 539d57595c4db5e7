#include "metrics/http_exchange.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "metrics/exposition.h"

namespace {

bool IsTokenChar(char c) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSymbols.find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Bytes that no request head holds: controls other than tab and a CR before
// its LF, and in the request line anything but visible ASCII and space.
bool HasForeignByte(std::string_view received) {
    const std::size_t requestLineEnd = received.find('\n');
    for (std::size_t i = 0; i < received.size(); ++i) {
        const auto c = static_cast<unsigned char>(received[i]);
        if (c == '\n') continue;
        if (c == '\r') {
            if (i + 1 < received.size() && received[i + 1] != '\n') return true;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
        if (i < requestLineEnd && (c >= 0x80 || c == '\t')) return true;
    }
    return false;
}

// The path of an origin-form target, or of an absolute-form one, which a
// server must take too; none for any other form.
std::optional<std::string_view> TargetPath(std::string_view target) {
    if (target.starts_with('/')) return target.substr(0, target.find('?'));
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() < scheme.size() || !EqualsIgnoringCase(target.substr(0, scheme.size()), scheme)) continue;
        const std::string_view rest = target.substr(scheme.size());
        const std::size_t slash = rest.find_first_of("/?");
        if (slash == std::string_view::npos || rest[slash] == '?') return "/";
        return rest.substr(slash, rest.find('?') - slash);
    }
    return std::nullopt;
}

struct RequestHead {
    std::string_view method;
    std::string_view path;
    bool keepOpen = false;
};

std::string_view TrimmedOfSpace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether a Connection header's comma-separated options name option.
bool NamesOption(std::string_view value, std::string_view option) {
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        if (EqualsIgnoringCase(TrimmedOfSpace(value.substr(start, comma - start)), option)) return true;
        start = comma + 1;
    }
    return false;
}

// The request line and header lines of a complete head, checked; none when
// they break the message syntax.
std::optional<RequestHead> ParseHead(const std::vector<std::string_view>& lines) {
    const std::string_view line = lines.front();
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    if (line.find(' ', second + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view method = line.substr(0, first);
    const std::optional<std::string_view> path = TargetPath(line.substr(first + 1, second - first - 1));
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(method) || !path) return std::nullopt;
    if (version != "HTTP/1.0" && version != "HTTP/1.1") return std::nullopt;
    int hosts = 0;
    bool close = false;
    bool keepAlive = false;
    bool body = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        // No space before the colon, no folded lines.
        if (colon == std::string_view::npos || !IsToken(lines[i].substr(0, colon))) return std::nullopt;
        const std::string_view name = lines[i].substr(0, colon);
        const std::string_view value = TrimmedOfSpace(lines[i].substr(colon + 1));
        if (EqualsIgnoringCase(name, "Host")) ++hosts;
        if (EqualsIgnoringCase(name, "Connection")) {
            close = close || NamesOption(value, "close");
            keepAlive = keepAlive || NamesOption(value, "keep-alive");
        }
        // A body is never read, so its bytes would pass for the next request.
        if (EqualsIgnoringCase(name, "Transfer-Encoding") ||
            (EqualsIgnoringCase(name, "Content-Length") && value != "0"))
            body = true;
    }
    // HTTP/1.1 names its host exactly once.
    if (version == "HTTP/1.1" && hosts != 1) return std::nullopt;
    const bool persistent = version == "HTTP/1.1" ? !close : keepAlive && !close;
    return RequestHead{method, *path, persistent && !body};
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 431: return "Request Header Fields Too Large";
        default: return "Method Not Allowed";
    }
}

HttpAnswer Respond(int status, bool keepOpen, std::string_view contentType, const std::string& body,
                   std::string_view extraHeaders = {}) {
    HttpAnswer answer{HttpAnswer::kRespond, {}, status, 0, keepOpen};
    answer.response = "HTTP/1.1 " + std::to_string(status) + ' ' + std::string(ReasonPhrase(status)) + "\r\n";
    answer.response += "Content-Type: " + std::string(contentType) + "\r\n";
    answer.response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer.response += extraHeaders;
    answer.response += keepOpen ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    answer.response += body;
    return answer;
}

HttpAnswer RespondError(int status, bool keepOpen = false, std::string_view extraHeaders = {}) {
    return Respond(status, keepOpen, "text/plain; charset=utf-8", std::string(ReasonPhrase(status)) + '\n',
                   extraHeaders);
}

}  // namespace

HttpAnswer AnswerHttpRequest(std::string_view received, std::size_t maxRequestBytes,
                             const std::function<std::string()>& metricsBody) {
    const std::string_view window = received.substr(0, maxRequestBytes);
    // The head ends at the first empty line; a bare LF ends a line as CR LF does.
    std::vector<std::string_view> lines;
    std::size_t headBytes = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = window.find('\n', start);
        if (end == std::string_view::npos) break;
        std::string_view line = window.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        start = end + 1;
        if (line.empty()) {
            headBytes = start;
            break;
        }
        lines.push_back(line);
    }
    // Only this request's bytes: the next one is judged on its own.
    if (HasForeignByte(headBytes != 0 ? window.substr(0, headBytes) : window)) return RespondError(400);
    if (headBytes == 0) {
        // Said, not just closed: a client told why stops retrying the same head.
        if (received.size() > maxRequestBytes) return RespondError(431);
        return {};
    }
    const auto answered = [headBytes](HttpAnswer answer) {
        answer.requestBytes = headBytes;
        return answer;
    };
    if (lines.empty()) return answered(RespondError(400));
    const std::optional<RequestHead> head = ParseHead(lines);
    if (!head) return answered(RespondError(400));
    if (head->path != kMetricsPath) return answered(RespondError(404, head->keepOpen));
    if (head->method != "GET") return answered(RespondError(405, head->keepOpen, "Allow: GET\r\n"));
    return answered(Respond(200, head->keepOpen, kExpositionContentType, metricsBody()));
}
