/*
 * Writes the addresses a client can use and reads a bare host out of a Host header. A constant
 * table pairs each port field with the function that writes its string; Addresses walks that table
 * and skips ports that are none. Hosts are passed around without brackets, which HostPart adds as
 * a string is written.
 */
#include "web/addresses.h"

namespace web {

namespace {

// An IPv6 address goes in brackets wherever a port or "::" follows it.
std::string HostPart(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return "[" + std::string(host) + "]";
    return std::string(host);
}

std::string Socket(std::string_view host, std::uint16_t port) {
    return "TCPIP::" + HostPart(host) + "::" + std::to_string(port) + "::SOCKET";
}
// A VXI-11 client asks the portmapper for the link's port: the string names no port.
std::string Vxi11(std::string_view host, std::uint16_t) { return "TCPIP::" + HostPart(host) + "::INSTR"; }
std::string Page(std::string_view host, std::uint16_t port) { return WebUrl(host, port, "/"); }

struct AddressRow {
    const char* protocol;
    // A pointer to member, so one constant table serves whatever Ports the caller passes.
    std::optional<std::uint16_t> Ports::*port;
    std::string (*text)(std::string_view host, std::uint16_t port);
};

// Row order is the order of the list Addresses returns.
constexpr AddressRow kAddressRows[] = {
    {"SCPI socket", &Ports::scpi, Socket},
    {"VXI-11", &Ports::vxi11, Vxi11},
    {"Web page", &Ports::web, Page},
};

}  // namespace

std::vector<Address> Addresses(std::string_view host, const Ports& ports) {
    std::vector<Address> addresses;
    for (const AddressRow& row : kAddressRows)
        if (const std::optional<std::uint16_t> port = ports.*row.port)
            addresses.push_back({row.protocol, row.text(host, *port)});
    return addresses;
}

std::string WebUrl(std::string_view host, std::optional<std::uint16_t> port, std::string_view path) {
    std::string url = "http://" + HostPart(host);
    if (port && *port != 80) url += ":" + std::to_string(*port);
    return url + std::string(path);
}

std::optional<std::string> HostOfHeader(std::string_view header) {
    constexpr std::string_view kNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
    constexpr std::string_view kIpv6Characters = "0123456789abcdefABCDEF:.";
    std::string_view host = header;
    std::string_view allowed = kNameCharacters;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
        // For [::1]:8080 the closing bracket is at 4, so three characters from 1 on leave ::1.
        host = host.substr(1, close - 1);
        allowed = kIpv6Characters;
    } else {
        // Without a colon find returns npos, and substr keeps the whole header.
        host = host.substr(0, host.find(':'));
    }
    // An empty host must be tested by itself, since find_first_not_of finds nothing wrong in it.
    if (host.empty() || host.find_first_not_of(allowed) != std::string_view::npos) return std::nullopt;
    return std::string(host);
}

}  // namespace web
