#include "scpi/listen_address.h"

#include <charconv>
#include <limits>

namespace scpi {

std::variant<ListenAddress, std::string> ParseListenAddress(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    ListenAddress result;
    std::string_view port = text;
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
    if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
        number > std::numeric_limits<std::uint16_t>::max()) {
        return quoted + ": the port must be a number from 0 to 65535";
    }
    result.port = static_cast<std::uint16_t>(number);
    return result;
}

}  // namespace scpi
