// The broker's address and the panel's id, as the command line gives them.
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "mqtt/backoff.h"
#include "mqtt/broker_url.h"
#include "mqtt/topics.h"

namespace {

struct UrlCase {
    const char* text;
    // Taken: these; refused: error holds a part of the reason.
    bool tls = false;
    const char* user = "";
    const char* host = "";
    int port = 0;
    const char* error = nullptr;
};

class BrokerUrlParse : public testing::TestWithParam<UrlCase> {};

TEST_P(BrokerUrlParse, TakesTheAddressOrSaysWhyNot) {
    const UrlCase& c = GetParam();
    const auto parsed = mqtt::ParseBrokerUrl(c.text);
    if (c.error) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
        EXPECT_NE(std::get<std::string>(parsed).find(c.error), std::string::npos) << std::get<std::string>(parsed);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<mqtt::BrokerUrl>(parsed)) << std::get<std::string>(parsed);
    const auto& url = std::get<mqtt::BrokerUrl>(parsed);
    EXPECT_EQ(url.tls, c.tls);
    EXPECT_EQ(url.user, c.user);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokerUrlParse,
                         testing::Values(UrlCase{"mqtt://broker", false, "", "broker", 1883},
                                         UrlCase{"mqtts://broker", true, "", "broker", 8883},
                                         UrlCase{"mqtt://bench@10.0.0.5:1884", false, "bench", "10.0.0.5", 1884},
                                         UrlCase{"mqtts://lab.example.org:8884/", true, "", "lab.example.org", 8884},
                                         UrlCase{"mqtt://[::1]:1885", false, "", "::1", 1885},
                                         UrlCase{"mqtt://[fe80::1]", false, "", "fe80::1", 1883},
                                         UrlCase{"mqtt://me@x@broker", false, "me@x", "broker", 1883},
                                         UrlCase{"http://broker", false, "", "", 0, "is no mqtt://"},
                                         UrlCase{"broker:1883", false, "", "", 0, "is no mqtt://"},
                                         UrlCase{"mqtt://", false, "", "", 0, "no host"},
                                         UrlCase{"mqtt://bench:secret@broker", false, "", "", 0,
                                                 "no password in the address"},
                                         UrlCase{"mqtt://@broker", false, "", "", 0, "empty user"},
                                         UrlCase{"mqtt://broker:", false, "", "", 0, "empty port"},
                                         UrlCase{"mqtt://broker:0", false, "", "", 0, "from 1 to 65535"},
                                         UrlCase{"mqtt://broker:65536", false, "", "", 0, "from 1 to 65535"},
                                         UrlCase{"mqtt://broker:18x", false, "", "", 0, "from 1 to 65535"},
                                         UrlCase{"mqtt://broker/topic", false, "", "", 0, "is no host name"},
                                         UrlCase{"mqtt://[::1", false, "", "", 0, "without its ']'"},
                                         UrlCase{"mqtt://[zz]:1", false, "", "", 0, "is no IPv6 address"},
                                         UrlCase{"mqtt://[::1]x", false, "", "", 0, "after the address"}));

TEST(BrokerUrlParse, RefusesAnAddressLongerThanItsBound) {
    const auto parsed = mqtt::ParseBrokerUrl("mqtt://" + std::string(mqtt::kMaxUrl, 'a'));
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find("longer than"), std::string::npos);
}

TEST(BrokerUrlParse, WritesTheHostAndPortBack) {
    EXPECT_EQ(mqtt::HostPort({false, "", "::1", 1883}), "[::1]:1883");
    EXPECT_EQ(mqtt::HostPort({true, "u", "broker", 8883}), "broker:8883");
}

struct IdCase {
    const char* host;
    const char* port;
    const char* id;
};

class DefaultId : public testing::TestWithParam<IdCase> {};

TEST_P(DefaultId, IsTheHostAndThePortCleaned) {
    const IdCase& c = GetParam();
    const std::string id = mqtt::DefaultId(c.host, c.port);
    EXPECT_EQ(id, c.id);
    EXPECT_FALSE(mqtt::IdProblem(id)) << *mqtt::IdProblem(id);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultId,
                         testing::Values(IdCase{"labpc", "COM2", "labpc_com2"},
                                         IdCase{"Lab-PC.local", "COM1", "lab_pc_local_com1"},
                                         IdCase{"bench 3/ü", "COM4", "bench_3____com4"}));

TEST(DefaultId, IsCutToTheLongestId) { EXPECT_EQ(mqtt::DefaultId(std::string(100, 'h'), "COM2").size(), mqtt::kMaxId); }

TEST(IdProblem, NamesWhatANamedIdCannotHold) {
    for (const char* bad : {"", "Bench", "bench-1", "a/b", "a+b", "#"}) EXPECT_TRUE(mqtt::IdProblem(bad)) << bad;
    EXPECT_TRUE(mqtt::IdProblem(std::string(mqtt::kMaxId + 1, 'a')));
    for (const char* good : {"bench_1", "0", "lab"}) EXPECT_FALSE(mqtt::IdProblem(good)) << good;
}

TEST(Topics, CommandObjectIsOnlyTheOneLevelUnderSet) {
    const mqtt::Topics topics("b1");
    EXPECT_EQ(topics.CommandObject("zeltrik/b1/set/output"), "output");
    for (const char* other : {"zeltrik/b1/set/", "zeltrik/b1/set/a/b", "zeltrik/b2/set/output", "zeltrik/b1/state"})
        EXPECT_FALSE(topics.CommandObject(other)) << other;
    EXPECT_EQ(topics.Discovery("switch", "output"), "homeassistant/switch/zeltrik_b1/output/config");
}

TEST(Backoff, DoublesFromOneSecondToAMinute) {
    std::chrono::seconds delay = mqtt::kFirstRetry;
    std::vector<long> seen;
    for (int i = 0; i < 9; ++i) {
        seen.push_back(delay.count());
        delay = mqtt::NextRetry(delay);
    }
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
}

}  // namespace
