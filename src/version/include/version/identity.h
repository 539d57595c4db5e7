// Who made the supply and what it is, as every interface of the program
// names it: *IDN?, the DNS-SD records, MQTT discovery, the web page and the
// window titles. Plain C++.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char kManufacturer[] = "TALVEN";
inline constexpr char kModel[] = "Remote Control Tester";

namespace identity_detail {
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B> JoinWords(const char (&first)[A], const char (&second)[B]) {
    std::array<char, A + B> joined{};
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < A; ++i) joined[at++] = first[i];
    joined[at++] = ' ';
    for (std::size_t i = 0; i + 1 < B; ++i) joined[at++] = second[i];
    return joined;
}
inline constexpr auto kProductText = JoinWords(kManufacturer, kModel);
}  // namespace identity_detail

// "TALVEN Remote Control Tester"
inline constexpr const char* kProduct = identity_detail::kProductText.data();

// "TALVEN Remote Control Tester on HOST (COM2)": one run of the program
// among others on the network.
inline std::string InstanceName(std::string_view host, std::string_view portName) {
    return std::string(kProduct) + " on " + std::string(host) + " (" + std::string(portName) + ")";
}
