// What the tools are handed: only what the supply said. A cycle with no
// reply is no reading; a field cut short and a status cut short are not
// taken as what the supply reports.
#include "session_fixture.h"

namespace {

class Published : public SessionTest {
public:
    Published() {
        session.AddReadingsObserver([this](const Readings& r) { seen.push_back(r); });
    }
    std::vector<Readings> seen;
};

TEST_F(Published, ASilentCycleIsNoReadingButTheOfflineDisplayIs) {
    Answer("V12.00\r\n");
    ASSERT_EQ(seen.size(), 1u);
    Silent();
    EXPECT_EQ(seen.size(), 1u);
    Tick(2 * kTicksPerCycle);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen.back().online);
}

struct CutCase {
    const char* name;
    const char* reply;
    ReadingId id;
    bool fromSupply;
};

class CutShort : public Published, public testing::WithParamInterface<CutCase> {};

TEST_P(CutShort, AFieldIsFromTheSupplyOnlyWhole) {
    Answer(GetParam().reply);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back()[GetParam().id].fromSupply, GetParam().fromSupply);
}

INSTANTIATE_TEST_SUITE_P(Fields, CutShort,
                         testing::Values(CutCase{"WholeCurrentLimit", "I1.00\r\n", kCurrentLimit, true},
                                         CutCase{"CutCurrentLimit", "I1.", kCurrentLimit, false},
                                         CutCase{"CutVoltage", "V12.3", kVoltage, false},
                                         CutCase{"WholeMargin", "B 05\r\n", kMarginPlus, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Published, AStatusCutShortLeavesTheStatusAsItWas) {
    Answer(StatusReply(true));
    Answer("F100");
    ASSERT_TRUE(seen.back().status);
    EXPECT_TRUE(seen.back().status->remote) << "the cut status said nothing of remote";
    EXPECT_TRUE(seen.back().status->output);
}

TEST_F(Published, AfterAReopenNothingTheSupplySaidBeforeCounts) {
    Answer("V12.00\r\nF100010\r\n");
    session.Reopened();
    EXPECT_FALSE(session.Current().status);
    EXPECT_FALSE(session.Current()[kVoltage].fromSupply);
    EXPECT_EQ(session.Expected().output, std::nullopt);
}

// A port that opens after a long silence (or none at all) gives the supply
// its cycle and a half to answer, as at a start.
TEST_F(Published, SilenceOnAReopenedPortCountsFromTheReopen) {
    Answer("V12.00\r\n");
    Tick(kTicksPerCycle);
    session.Reopened();
    Tick(kTicksPerCycle);
    EXPECT_EQ(seen.size(), 1u) << "the silence before the reopen was counted";
    Tick(kTicksPerCycle);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen.back().online);
}

}  // namespace
