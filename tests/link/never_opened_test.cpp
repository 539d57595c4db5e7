// Whether the channel's port never opened (its open failed, and every try
// since) or opened and went away: the one is said once, at the open; the
// other is a failed send and a silent supply.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "channel_fixture.h"

namespace {

struct Open {
    std::int16_t index;
    bool deviceThere;
};

struct NeverOpenedCase {
    const char* name;
    std::vector<Open> opens;  // in turn, each after a close as Setup and the tries make
    bool neverOpened;
};

void PrintTo(const NeverOpenedCase& c, std::ostream* os) { *os << c.name; }

const NeverOpenedCase kNeverOpenedCases[] = {
    {"NothingAskedYet", {}, false},
    {"StartUpOpenFailed", {{1, false}}, true},
    {"StartUpOpenFailedAndSoDidTheTries", {{1, false}, {1, false}, {1, false}}, true},
    {"TheDeviceCameOnATry", {{1, false}, {1, true}}, false},
    {"OpenThenLostAndTheTriesFail", {{1, true}, {1, false}, {1, false}}, false},
    {"SetupChoseAPortThatFails", {{1, true}, {2, false}}, true},
    {"SetupChoseBackThePortThatWasOpen", {{1, true}, {2, false}, {1, false}}, false},
    {"NoPortChosen", {{4, false}}, false},
};

class NeverOpenedTest : public ChannelTest, public ::testing::WithParamInterface<NeverOpenedCase> {};

TEST_P(NeverOpenedTest, IsAPortWhoseOpenAndTriesAllFailed) {
    for (const Open& open : GetParam().opens) {
        ClosePort(Com2);
        port.openResult.clear();
        if (!open.deviceThere) port.openResult["COM" + std::to_string(open.index + 1)] = IE_BADID;
        OpenPortByIndex(Com2, open.index);
    }
    EXPECT_EQ(Com2.NeverOpened(), GetParam().neverOpened);
}

INSTANTIATE_TEST_SUITE_P(Opens, NeverOpenedTest, ::testing::ValuesIn(kNeverOpenedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Refused settings leave the port open, and sends go to it.
TEST_F(ChannelTest, APortOpenWithRefusedSettingsOpened) {
    port.setStateResult = -1;
    ASSERT_EQ(OpenPortByIndex(Com2, 1).code, kOpenSettingsRefused);
    EXPECT_FALSE(Com2.NeverOpened());
}

// Lost, and not yet closed by the tries: the port is still the one that opened.
TEST_F(ChannelTest, APortThatWentAwayOpened) {
    OpenCom2();
    port.gone = true;
    EXPECT_FALSE(Com2.NeverOpened());
}

}  // namespace
