// Where the broker is: mqtt://[USER@]HOST[:PORT], or mqtts:// for TLS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace mqtt {

struct BrokerUrl {
    bool tls = false;
    std::string user;  // empty: no login
    std::string host;  // an IPv6 address without its brackets
    std::uint16_t port = 0;
};

inline constexpr std::uint16_t kPlainPort = 1883;
inline constexpr std::uint16_t kTlsPort = 8883;
inline constexpr std::size_t kMaxUrl = 512;

// The address, or why the text is none.
std::variant<BrokerUrl, std::string> ParseBrokerUrl(std::string_view text);

// HOST:PORT as a user would write it back.
std::string HostPort(const BrokerUrl& url);

}  // namespace mqtt
