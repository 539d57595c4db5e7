/*
 * Tests the two steps from a listen text to numeric addresses: ParseListenAddress splits off the
 * port, and ResolveListenAddress turns an address or a name into a list. Both return a variant
 * that holds either the result or an error message, so the tests assert the alternative before
 * std::get reads it. The text streamed after an ASSERT is evaluated only on failure, which is why
 * it may read the other alternative.
 */
#include "scpi/listen_address.h"

#include <gtest/gtest.h>

namespace scpi {
namespace {

TEST(ParseListenAddress, TakesAPortWithOrWithoutAnAddress) {
    // The last field is true where the text names an address; a bare port gets the loopback
    // address and false. Both ends of the port range, 0 and 65535, pass, and an IPv6 address loses
    // its brackets.
    const std::pair<const char*, ListenAddress> cases[] = {
        {"5025", {"127.0.0.1", 5025, false}},
        {"0", {"127.0.0.1", 0, false}},
        {"65535", {"127.0.0.1", 65535, false}},
        {"0.0.0.0:5025", {"0.0.0.0", 5025, true}},
        {"127.0.0.1:5025", {"127.0.0.1", 5025, true}},
        {"[::1]:5025", {"::1", 5025, true}},
        {"[::]:80", {"::", 80, true}},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = ParseListenAddress(text);
        ASSERT_TRUE(std::holds_alternative<ListenAddress>(parsed)) << text << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<ListenAddress>(parsed), expected) << text;
    }
}

TEST(ParseListenAddress, SaysWhatIsWrong) {
    // 65536 is one past the largest port, and 99999999999 does not even fit 32 bits, so it must
    // not wrap round to a valid one. IPv6 needs brackets because its own colons hide where the
    // port starts.
    const std::pair<const char*, const char*> cases[] = {
        {"", "the port must be"},
        {"port", "the port must be"},
        {"65536", "the port must be"},
        {"-1", "the port must be"},
        {"5025 ", "the port must be"},
        {"1.2.3.4:", "the port must be"},
        {"1.2.3.4:x", "the port must be"},
        {":5025", "the address before the colon is missing"},
        {"[]:5025", "the address before"},
        {"::1:5025", "an IPv6 address goes in brackets"},
        {"99999999999", "the port must be"},
    };
    for (const auto& [text, reason] : cases) {
        const auto parsed = ParseListenAddress(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        const std::string& error = std::get<std::string>(parsed);
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
        // Position 0 means the message opens with the quoted text.
        EXPECT_EQ(error.find('"' + std::string(text) + '"'), 0u) << error;
    }
}

TEST(ResolveListenAddress, TakesAnAddressAsItIsAndTheMappedFormAsIpv4) {
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "127.0.0.1"},        {"0.0.0.0", "0.0.0.0"},          {"::1", "::1"}, {"::", "::"},
        {"::ffff:127.0.0.1", "127.0.0.1"}, {"::FFFF:10.1.2.3", "10.1.2.3"},
    };
    for (const auto& [text, address] : cases) {
        const auto resolved = ResolveListenAddress(text);
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(resolved))
            << text << ": " << std::get<std::string>(resolved);
        EXPECT_EQ(std::get<std::vector<std::string>>(resolved), std::vector<std::string>{address}) << text;
    }
}

TEST(ResolveListenAddress, ALoopbackNameResolvesToLoopbackOnly) {
    const auto resolved = ResolveListenAddress("localhost");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(resolved)) << std::get<std::string>(resolved);
    const auto& addresses = std::get<std::vector<std::string>>(resolved);
    // Without this an empty list would pass the loop below unchecked.
    ASSERT_FALSE(addresses.empty());
    for (const std::string& address : addresses)
        EXPECT_TRUE(address.starts_with("127.") || address == "::1") << address;
}

TEST(ResolveListenAddress, SaysWhenANameOrAddressIsNone) {
    // .invalid is reserved never to resolve.
    for (const char* text : {"no-such-host.invalid", "999.1.2.3", "", "::ffff:300.0.0.1"}) {
        // 999 and 300 are past an octet's 255, so neither text is an address.
        const auto resolved = ResolveListenAddress(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(resolved)) << text;
        EXPECT_EQ(std::get<std::string>(resolved), "\"" + std::string(text) + "\" is no IP address");
    }
}

}  // namespace
}  // namespace scpi
