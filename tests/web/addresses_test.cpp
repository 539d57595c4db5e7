// The addresses a client pastes, for each set of protocols served: the page
// and the LXI identification take theirs from here.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "web/addresses.h"

namespace {

struct AddressCase {
    const char* name;
    const char* host;
    web::Ports ports;
    std::vector<std::string> expected;  // "protocol: text"
};
// GoogleTest finds this by argument-dependent lookup and prints the name in a failure, not the
// bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, OneForEachProtocolServed) {
    std::vector<std::string> got;
    for (const web::Address& address : web::Addresses(GetParam().host, GetParam().ports))
        got.push_back(std::string(address.protocol) + ": " + address.text);
    // Vectors compare in order, so the addresses must come as SCPI, VXI-11, web page, with nothing
    // extra.
    EXPECT_EQ(got, GetParam().expected);
}

// The ports stand for SCPI, VXI-11 and web in that order, empty where one is not served. Port 80
// drops out of the web address, 111 does not appear in the VXI-11 one, and an IPv6 host gets
// brackets in all three.
const AddressCase kCases[] = {
    {"web_only", "bench-3", {{}, {}, 8080}, {"Web page: http://bench-3:8080/"}},
    {"scpi_and_web",
     "bench-3",
     {5025, {}, 8080},
     {"SCPI socket: TCPIP::bench-3::5025::SOCKET", "Web page: http://bench-3:8080/"}},
    {"vxi11_and_web", "192.0.2.4", {{}, 111, 80}, {"VXI-11: TCPIP::192.0.2.4::INSTR", "Web page: http://192.0.2.4/"}},
    {"all",
     "bench-3",
     {5025, 111, 8080},
     {"SCPI socket: TCPIP::bench-3::5025::SOCKET", "VXI-11: TCPIP::bench-3::INSTR", "Web page: http://bench-3:8080/"}},
    {"ipv6",
     "fd00::17",
     {5025, 111, 8080},
     {"SCPI socket: TCPIP::[fd00::17]::5025::SOCKET", "VXI-11: TCPIP::[fd00::17]::INSTR",
      "Web page: http://[fd00::17]:8080/"}},
    {"none", "bench-3", {}, {}},
};
// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Protocols, Addresses, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostCase {
    const char* header;
    std::optional<std::string> host;
};

TEST(HostOfHeader, TakesTheHostAClientAddressed) {
    // Port and brackets come off: [fd00::17]:8080 gives fd00::17. A header without a host, with a
    // bracket left open or stray text after it, or with a character such as <, a space or a quote
    // gives nullopt, not an empty string.
    const HostCase cases[] = {
        {"bench-3:8080", "bench-3"},
        {"bench-3", "bench-3"},
        {"192.0.2.4:80", "192.0.2.4"},
        {"[fd00::17]:8080", "fd00::17"},
        {"[::1]", "::1"},
        {"lab_pc.example.org", "lab_pc.example.org"},
        {"", std::nullopt},
        {":8080", std::nullopt},
        {"[]:8080", std::nullopt},
        {"[fd00::17", std::nullopt},
        {"[fd00::17]x", std::nullopt},
        {"[fd00::zz]", std::nullopt},
        {"a<b>", std::nullopt},
        {"a b", std::nullopt},
        {"bench\"3", std::nullopt},
    };
    for (const HostCase& c : cases) EXPECT_EQ(web::HostOfHeader(c.header), c.host) << '"' << c.header << '"';
}

}  // namespace
