// The terminal's lines on the supply going silent and coming back, and on a
// configuration that names no port.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/supply_log.h"

namespace {

PanelSnapshot Online(bool online) {
    PanelSnapshot s;
    s.online = online;
    return s;
}

struct LogCase {
    const char* name;
    std::vector<bool> online;  // the snapshots' flags in turn
    std::string lines;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class Log : public testing::TestWithParam<LogCase> {};

TEST_P(Log, SaysOnceWhenTheSupplyFallsSilentAndOnceWhenItIsBack) {
    std::ostringstream out;
    SupplyLog log(out);
    for (bool online : GetParam().online) log.Observe(Online(online), 1);
    EXPECT_EQ(out.str(), GetParam().lines);
}

const std::string kSilent = "zeltrik: COM2: no reply from the supply\n";
const std::string kBack = "zeltrik: COM2: the supply answers again\n";

INSTANTIATE_TEST_SUITE_P(Snapshots, Log,
                         testing::Values(LogCase{"AnsweringFromTheStart", {true, true, true}, ""},
                                         LogCase{"SilentFromTheStart", {false, false, false}, kSilent},
                                         LogCase{"LostAndBack", {true, false, false, true, true}, kSilent + kBack},
                                         LogCase{"TwiceLost", {true, false, true, false}, kSilent + kBack + kSilent},
                                         LogCase{"SilentThenAnswering", {false, true}, kSilent + kBack}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start has said that no port is chosen; then Setup chooses one.
TEST(Log, WaitsForNoSupplyWithoutAPort) {
    std::ostringstream out;
    SupplyLog log(out);
    log.Observe(Online(false), 5);
    EXPECT_EQ(out.str(), "");
    log.Observe(Online(true), 2);
    EXPECT_EQ(out.str(), "zeltrik: COM3: the supply answers again\n");
}

// The open's failure has said why nothing answers; once the port opens the
// supply is watched as from a start.
TEST(Log, WaitsForNoSupplyOnAPortThatNeverOpened) {
    std::ostringstream out;
    SupplyLog log(out);
    log.Observe(Online(false), 1, true);
    log.Observe(Online(false), 1, true);
    EXPECT_EQ(out.str(), "");
    log.Observe(Online(true), 1, false);
    EXPECT_EQ(out.str(), "");
    log.Observe(Online(false), 1, false);
    EXPECT_EQ(out.str(), kSilent);
}

TEST(NoPortNote, GivesTheFilesBytesAndTheWayToChooseOne) {
    const std::int16_t none[2] = {5, 3};
    EXPECT_EQ(NoPortNote(none, 4), "ZELTRIK.CFG names no port (bytes 05 00 03 00); \"COM port\" chooses one");
    const std::int16_t negative[2] = {-1, 1};
    EXPECT_EQ(NoPortNote(negative, 2), "ZELTRIK.CFG names no port (bytes ff ff); \"COM port\" chooses one");
    const std::int16_t com3[2] = {2, 3};
    EXPECT_EQ(NoPortNote(com3, 4), std::nullopt);
    // No file, or an empty one, leaves the default port.
    EXPECT_EQ(NoPortNote(none, -1), std::nullopt);
    EXPECT_EQ(NoPortNote(none, 0), std::nullopt);
}

}  // namespace
