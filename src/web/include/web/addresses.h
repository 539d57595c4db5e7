// Where a client reaches the run: the VISA resource string of each protocol
// served and the web page's URL, as the page lists them and the LXI
// identification names its interfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/page_facts.h"

namespace web {

struct Address {
    const char* protocol;  // "SCPI socket", "VXI-11", "Web page"
    std::string text;      // "TCPIP::bench-3::5025::SOCKET"
};

// One for each port served, in the order SCPI socket, VXI-11, web page.
std::vector<Address> Addresses(std::string_view host, const Ports& ports);

// http://HOST[:PORT]PATH; the port left out when it is none or 80.
std::string WebUrl(std::string_view host, std::optional<std::uint16_t> port, std::string_view path);

// The host a request's Host header names, without its port and an IPv6
// address without its brackets; none when the header names no host this
// program would write into an address (empty, or other than letters, digits,
// '.', '-', '_' or a bracketed IPv6 address).
std::optional<std::string> HostOfHeader(std::string_view header);

}  // namespace web
