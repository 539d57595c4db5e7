/*
 * Calls ParseOptions on argument lists and checks the values and the error text it returns. An
 * empty error means the list was accepted, so the accepting tests assert that before they read the
 * options. The lists hold no program name: they begin with the first option.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::ParseOptions;

TEST(Options, DefaultsWithoutArguments) {
    const auto parsed = ParseOptions({});
    ASSERT_EQ(parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_EQ(o.baud, 2400);
    EXPECT_EQ(o.loadOhms, 25.0);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.garbageRate, 0.0);
    EXPECT_EQ(o.dropPercent, 0);
    EXPECT_TRUE(o.link.empty() && o.statePath.empty() && o.logPath.empty());
    EXPECT_FALSE(o.silent || o.stall || o.local || o.overtemp || o.locked || o.help);
}

// Every value here differs from its default, so an option that was accepted but not stored would
// show. With --help in the list the other options are still filled in.
TEST(Options, ReadsEveryOption) {
    const auto parsed =
        ParseOptions({"--link", "/tmp/l", "--state",  "s.txt",      "--log",     "r.log", "--load", "8.5",
                      "--baud", "0",      "--silent", "--stall",    "--garbage", "0.25",  "--drop", "30",
                      "--seed", "9",      "--local",  "--overtemp", "--locked",  "--help"});
    ASSERT_EQ(parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_EQ(o.link, "/tmp/l");
    EXPECT_EQ(o.statePath, "s.txt");
    EXPECT_EQ(o.logPath, "r.log");
    EXPECT_EQ(o.loadOhms, 8.5);
    EXPECT_EQ(o.baud, 0);
    EXPECT_EQ(o.garbageRate, 0.25);
    EXPECT_EQ(o.dropPercent, 30);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_TRUE(o.silent && o.stall && o.local && o.overtemp && o.locked && o.help);
}

class BadOptions : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadOptions, AreRefusedWithAMessage) { EXPECT_NE(ParseOptions(GetParam()).error, ""); }

// A value may be missing, out of range or not wholly a number, as in "5%". The bounds differ: a
// load of 0 is refused, while a baud of 0 is accepted above. The last list is a value with no
// option before it.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadOptions,
    testing::Values(std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--link"},
                    std::vector<std::string>{"--silent", "--log"}, std::vector<std::string>{"--load", "0"},
                    std::vector<std::string>{"--load", "-1"}, std::vector<std::string>{"--load", "inf"},
                    std::vector<std::string>{"--baud", "-5"}, std::vector<std::string>{"--baud", "fast"},
                    std::vector<std::string>{"--garbage", "1.5"}, std::vector<std::string>{"--garbage", "-0.1"},
                    std::vector<std::string>{"--drop", "101"}, std::vector<std::string>{"--drop", "5%"},
                    std::vector<std::string>{"--seed", "-1"}, std::vector<std::string>{"12"}));

}  // namespace
