#include "mqtt/broker_url.h"

#include <algorithm>
#include <charconv>

namespace mqtt {
namespace {

bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool Ipv6Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

}  // namespace

std::variant<BrokerUrl, std::string> ParseBrokerUrl(std::string_view text) {
    if (text.size() > kMaxUrl) return "the address is longer than " + std::to_string(kMaxUrl) + " characters";
    BrokerUrl url;
    constexpr std::string_view kPlain = "mqtt://", kTls = "mqtts://";
    if (text.starts_with(kPlain)) {
        text.remove_prefix(kPlain.size());
    } else if (text.starts_with(kTls)) {
        text.remove_prefix(kTls.size());
        url.tls = true;
    } else {
        return "\"" + std::string(text) + "\" is no mqtt://[USER@]HOST[:PORT] or mqtts://[USER@]HOST[:PORT]";
    }
    if (text.ends_with('/')) text.remove_suffix(1);
    // The last '@' ends the user, so a user name may itself hold one: a@b@host gives user a@b.
    if (const auto at = text.rfind('@'); at != std::string_view::npos) {
        url.user = text.substr(0, at);
        text.remove_prefix(at + 1);
        if (url.user.empty()) return "an empty user before '@'";
        if (url.user.find(':') != std::string::npos)
            return "no password in the address: give it in ZELTRIK_MQTT_PASSWORD or --mqtt-password-file";
        if (std::any_of(url.user.begin(), url.user.end(), [](char c) { return c == '/' || c < ' '; }))
            return "the user \"" + url.user + "\" holds a character a user name cannot";
    }
    std::string_view port;
    // The brackets keep the colons of an IPv6 address apart from the one before the port; the host
    // is stored without them.
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return "an IPv6 address without its ']'";
        url.host = text.substr(1, close - 1);
        text.remove_prefix(close + 1);
        if (url.host.empty() || !std::all_of(url.host.begin(), url.host.end(), Ipv6Character))
            return "\"[" + url.host + "]\" is no IPv6 address";
        if (!text.empty() && !text.starts_with(':')) return "\"" + std::string(text) + "\" after the address";
        if (!text.empty()) port = text.substr(1);
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused: fe80::1
        // would be host fe80 with port ":1". With no colon, substr takes the whole text.
        const auto colon = text.find(':');
        url.host = text.substr(0, colon);
        if (colon != std::string_view::npos) port = text.substr(colon + 1);
        if (url.host.empty()) return "no host in the address";
        if (!std::all_of(url.host.begin(), url.host.end(), NameCharacter))
            return "\"" + url.host + "\" is no host name or address";
        if (colon != std::string_view::npos && port.empty()) return "an empty port after ':'";
    }
    url.port = url.tls ? kTlsPort : kPlainPort;
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The number must use up the whole text: 80x stops early and is refused, as are 0 and
        // 65536. The range check also makes the cast to 16 bits lossless.
        if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
            return "\"" + std::string(port) + "\" is no port from 1 to 65535";
        url.port = static_cast<std::uint16_t>(value);
    }
    return url;
}

std::string HostPort(const BrokerUrl& url) {
    // Only an IPv6 address can hold a colon here, as ParseBrokerUrl allows none in a name.
    const bool v6 = url.host.find(':') != std::string::npos;
    return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

}  // namespace mqtt
