/*
 * Splits a listen text into address and port, and turns an address into the numeric IP texts to
 * listen on. Both steps return either their result or a message that quotes the input. Parsing
 * checks only the form and the port's range, so a misspelt host name passes it and fails in the
 * lookup, which blocks while getaddrinfo does.
 */
#include "scpi/listen_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

namespace scpi {

std::variant<ListenAddress, std::string> ParseListenAddress(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    ListenAddress result;
    std::string_view port = text;
    // The last colon splits: "[::1]:5025" gives "[::1]" and "5025". Text without a colon is all
    // port and keeps the default address, with named false.
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        std::string_view address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.starts_with('[') && address.ends_with(']')) {
            address = address.substr(1, address.size() - 2);
        } else if (address.find(':') != std::string_view::npos) {
            return quoted + ": an IPv6 address goes in brackets, as in [::1]:5025";
        }
        if (address.empty()) return quoted + ": the address before the colon is missing";
        result.address = std::string(address);
        result.named = true;
    }
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The number must fill the whole text: "5025x" stops early and is refused, and "70000" parses
    // but is over 65535.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
        number > std::numeric_limits<std::uint16_t>::max()) {
        return quoted + ": the port must be a number from 0 to 65535";
    }
    result.port = static_cast<std::uint16_t>(number);
    return result;
}

namespace {

// Callers pass only IPv4 or IPv6 addresses: whatever is not AF_INET is read as IPv6.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
        return text;
    }
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // An IPv6 socket cannot be bound to one: the IPv4 socket serves the same clients.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    } else {
        ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

}  // namespace

std::variant<std::vector<std::string>, std::string> ResolveListenAddress(const std::string& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without one socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int error = ::getaddrinfo(address.c_str(), nullptr, &hints, &found); error != 0) {
        if (error == EAI_NONAME || error == EAI_NODATA) return "\"" + address + "\" is no IP address";
        return "\"" + address + "\" was not found: " + ::gai_strerror(error);
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
    std::vector<std::string> addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        std::string text = AddressText(a->ai_addr);
        // A mapped address and its IPv4 twin give the same text, which would be listened on twice.
        // The first one keeps its place.
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.push_back(std::move(text));
    }
    if (addresses.empty()) return "\"" + address + "\" is no IP address";
    return addresses;
}

}  // namespace scpi
