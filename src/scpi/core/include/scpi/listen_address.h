// Where the gateway listens, as "[ADDRESS:]PORT" names it. Plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scpi {

inline constexpr std::string_view kDefaultAddress = "127.0.0.1";

struct ListenAddress {
    std::string address{kDefaultAddress};  // an IPv6 address without its brackets
    std::uint16_t port = 0;                // 0: a free one
    bool named = false;                    // the address was given
    bool operator==(const ListenAddress&) const = default;
};

// The address and port, or why the text names none. An IPv6 address comes in
// brackets ("[::1]:5025"); whether the address is one is for the listen to say.
std::variant<ListenAddress, std::string> ParseListenAddress(std::string_view text);

// The IP addresses to try listening on, in order, for an address as named: an
// IP address itself (an IPv4-mapped IPv6 one as the IPv4 address it maps), a
// host name the addresses it resolves to; or why there are none.
std::variant<std::vector<std::string>, std::string> ResolveListenAddress(const std::string& address);

}  // namespace scpi
