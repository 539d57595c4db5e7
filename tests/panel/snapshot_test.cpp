// What observers are handed after each cycle, against what the panel shows.
#include <chrono>
#include <stdexcept>
#include <vector>

#include "fakes/snapshots.h"
#include "panel_fixture.h"

namespace {

using ShownTexts = std::array<std::string, kReadingCount>;

// Feeds a panel one reply or a stretch of silence and checks the PanelSnapshot its observers get:
// texts, status flags, online and time. The parametrized cases look at the last snapshot
// collected; the tests after them count snapshots, follow the panel into the offline display and
// out again, and let one observer throw. In each test the observers are added before the ticks
// they are to see.
struct Flags {
    bool outputOn, overtemp, fine, remote, locked, online;
};

struct SnapshotCase {
    const char* name;
    const char* reply;  // nullptr: the supply stays silent until the offline display
    ShownTexts readings;
    Flags flags;
};

class Snapshots : public PanelTestWithParam<SnapshotCase> {
protected:
    // Added before the test body runs, so that the first decode is seen too; each snapshot is
    // copied, to be looked at once the ticks are over.
    void SetUp() override {
        panel.AddObserver([this](const PanelSnapshot& s) { seen.push_back(s); });
    }
    std::vector<PanelSnapshot> seen;
};

// Enough silent ticks to reach the offline display. It also bounds the loop further down, so a
// display that never comes ends in a failed check, not a hang.
constexpr int kTicksToOffline = 40;

TEST_P(Snapshots, HoldWhatThePanelShows) {
    const SnapshotCase& c = GetParam();
    const auto before = std::chrono::system_clock::now();
    if (c.reply)
        Answer(c.reply);
    else
        Tick(kTicksToOffline);
    ASSERT_FALSE(seen.empty());
    // The silent case collects several snapshots in its 40 ticks; only the last is the offline
    // one.
    const PanelSnapshot& s = seen.back();
    EXPECT_GE(s.time, before);
    EXPECT_LE(s.time, std::chrono::system_clock::now());
    EXPECT_EQ(Texts(s), c.readings);
    const Flags& f = c.flags;
    EXPECT_EQ(StatusOf(s).output, f.outputOn);
    EXPECT_EQ(StatusOf(s).overtemp, f.overtemp);
    EXPECT_EQ(StatusOf(s).fine, f.fine);
    EXPECT_EQ(StatusOf(s).remote, f.remote);
    EXPECT_EQ(StatusOf(s).locked, f.locked);
    EXPECT_EQ(s.online, f.online);
}

// Readings stand in display order, blank where no reply came: u20, i2.50 and p100 fill only the
// fourth to sixth places. Without an F line all status flags are expected false, yet V12.3 without
// a line end still counts as a reading and as online.
INSTANTIATE_TEST_SUITE_P(
    Cycle, Snapshots,
    testing::Values(SnapshotCase{"FullCycle",
                                 "V12.00\r\nA0.480\r\nW005.8\r\nU15\r\nI1.00\r\nP060\r\nF100010\r\nB 05\r\nD 10\r\n",
                                 {"12.00", "0.480", "005.8", "15", "1.00", "060", " 05", " 10"},
                                 {true, false, false, true, false, true}},
                    SnapshotCase{"LowerCaseLimitTags",
                                 "u20\r\ni2.50\r\np100\r\nF011011\r\n",
                                 {"", "", "", "20", "2.50", "100", "", ""},
                                 {false, true, true, true, true, true}},
                    SnapshotCase{"CutShortText",
                                 "V12.3",
                                 {"12.3", "", "", "", "", "", "", ""},
                                 {false, false, false, false, false, true}},
                    SnapshotCase{"OfflineDisplay",
                                 nullptr,
                                 {"00.00", "0.000", "000.0", "00", "0.00", "000", "", ""},
                                 {false, false, false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, OneSnapshotPerDecodeAndPerOfflineDisplay) {
    int count = 0;
    panel.AddObserver([&](const PanelSnapshot&) { ++count; });
    Tick(kTicksPerCycle - 1);
    EXPECT_EQ(count, 0);
    Tick();
    EXPECT_EQ(count, 1) << "the decoding tick";
    // The offline display comes between decodes and brings one of its own.
    int ticks = 0;
    // Goes tick by tick, since the tick that first draws 00.00 must bring exactly one snapshot,
    // and the others one only where PollStep is back at 0 after the tick.
    while (Drawn(kIdVoltage) != "00.00" && ticks < kTicksToOffline) {
        const int before = count;
        Tick();
        ++ticks;
        if (Drawn(kIdVoltage) != "00.00")
            EXPECT_EQ(count, before + (session.PollStep == 0 ? 1 : 0));
        else
            EXPECT_EQ(count, before + 1);
    }
    ASSERT_EQ(Drawn(kIdVoltage), "00.00");
}

TEST_F(PanelTest, TheOfflineDisplayEndsOnlineAndTheStatusUntilTheNextReply) {
    std::vector<PanelSnapshot> seen;
    panel.AddObserver([&](const PanelSnapshot& s) { seen.push_back(s); });
    // Sets the flags first, so that the false values later on are a change and not the starting
    // state.
    Answer("F111111\r\n");
    ASSERT_TRUE(seen.back().online && StatusOf(seen.back()).output);
    Tick(kTicksToOffline);
    EXPECT_FALSE(seen.back().online);
    EXPECT_FALSE(StatusOf(seen.back()).output);
    Answer("V01.00\r\n");
    EXPECT_TRUE(seen.back().online);
    EXPECT_FALSE(StatusOf(seen.back()).output) << "no status came with the reply";
}

TEST_F(PanelTest, AfterTheOfflineDisplayOnlyWhatCameSinceIsFromTheSupply) {
    std::vector<PanelSnapshot> seen;
    panel.AddObserver([&](const PanelSnapshot& s) { seen.push_back(s); });
    Answer("V12.00\r\nA0.480\r\n");
    ASSERT_TRUE(seen.back()[kCurrent].fromSupply);
    Tick(kTicksToOffline);
    ASSERT_FALSE(seen.back().online);
    Answer("V12.10\r\n");
    // A reference into the vector: another Answer after this could move the elements and leave it
    // dangling.
    const PanelSnapshot& again = seen.back();
    EXPECT_TRUE(again.online);
    EXPECT_TRUE(again[kVoltage].fromSupply);
    EXPECT_EQ(again[kCurrent].text, Drawn(kIdCurrent));
    // The text is the zero left by the offline display, so only fromSupply tells it from a
    // measured 0.000.
    EXPECT_EQ(again[kCurrent].text, "0.000");
    EXPECT_FALSE(again[kCurrent].fromSupply);
}

TEST_F(PanelTest, AThrowingObserverNeitherStopsThePollNorTheObserversAfterIt) {
    int later = 0;
    panel.AddObserver([](const PanelSnapshot&) { throw std::runtime_error("observer"); });
    panel.AddObserver([&](const PanelSnapshot&) { ++later; });
    EXPECT_NO_THROW(Answer("V12.00\r\n"));
    EXPECT_EQ(later, 1);
    // Empties what was sent up to here, so the comparison sees the next tick's query alone.
    port.TakeSent();
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\n") << "the next cycle's first query goes out";
}

}  // namespace
