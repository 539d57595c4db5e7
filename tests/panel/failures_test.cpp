// Failed sends, a supply that falls silent, and the end of the panel.
#include <ostream>
#include <string>

#include "panel_fixture.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

using Failures = PanelTest;

void ExpectTxErrorBox(const RecordedBox& box, const CalcDialog& panel) {
    EXPECT_EQ(box.owner, &panel);
    EXPECT_EQ(box.text, "TX Char Error!");
    EXPECT_EQ(box.caption, " TX Rs232 ");
    EXPECT_EQ(box.style, MB_ICONEXCLAMATION);
}

TEST_F(Failures, AKeyWithNoPortOpenShowsTheBox) {
    ClosePort(Com2);
    Click(kIdKeyRemote);
    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectTxErrorBox(tk.boxes[0], panel);
    EXPECT_EQ(port.TakeSent(), "");
}

TEST_F(Failures, AFailingQueryReportsOnceNotEveryTick) {
    ClosePort(Com2);
    Tick(5 * kTicksPerCycle);
    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectTxErrorBox(tk.boxes[0], panel);
}

TEST_F(Failures, EveryFailedSendIsCountedThoughOnlyTheFirstShowsTheBox) {
    int failed = 0;
    panel.OnTxFailure([&] { ++failed; });
    ClosePort(Com2);
    Tick(2 * kTicksPerCycle);
    EXPECT_EQ(tk.boxes.size(), 1u);
    // The decoding tick of each cycle sends nothing, so twenty ticks add two failures per query,
    // not twenty.
    EXPECT_EQ(failed, static_cast<int>(2 * protocol::kQueries.size()));
    // The ticks of the box's own loop fail too.
    tk.whileBoxOpen = [&](const RecordedBox&) { Tick(kTicksPerCycle); };
    Click(kIdKeyRemote);
    EXPECT_EQ(tk.boxes.size(), 2u);
    // Two cycles before the click, one inside the key's box, and the key's own failure make three
    // times the queries plus one.
    EXPECT_EQ(failed, static_cast<int>(3 * protocol::kQueries.size()) + 1);
}

TEST_F(Failures, TicksWhileTheBoxIsOpenOpenNoFurtherBox) {
    ClosePort(Com2);
    tk.whileBoxOpen = [&](const RecordedBox&) { Tick(3 * kTicksPerCycle); };
    Tick(3 * kTicksPerCycle);
    EXPECT_EQ(tk.boxes.size(), 1u);
}

TEST_F(Failures, AFailingQueryReportsAgainAfterAQueryOrAKeyWentOut) {
    ClosePort(Com2);
    Tick(3);
    ASSERT_EQ(tk.boxes.size(), 1u);
    OpenPortByIndex(Com2, 1);
    Tick();
    // V, A and W were the three failed turns, so the poll goes on with U; a failed query is not
    // repeated. Going out, it lets the next failure show a box.
    ASSERT_EQ(port.TakeSent(), "U\r\n");
    ClosePort(Com2);
    Tick(3);
    ASSERT_EQ(tk.boxes.size(), 2u);

    OpenPortByIndex(Com2, 1);
    Click(kIdKeyRemote);
    ASSERT_EQ(port.TakeSent(), "KRE\r\n");
    ClosePort(Com2);
    // Seven ticks have run, so this eighth one still sends a query and one tick is enough to fail;
    // the tenth would send none.
    Tick();
    EXPECT_EQ(tk.boxes.size(), 3u);
}

TEST_F(Failures, AReopenedPortMayReportAgain) {
    ClosePort(Com2);
    Tick(3);
    ASSERT_EQ(tk.boxes.size(), 1u);
    panel.ForgetTxFailure();
    Tick(3);
    EXPECT_EQ(tk.boxes.size(), 2u);
}

TEST_F(Failures, EveryFailedKeyReportsUnlessABoxIsOpen) {
    ClosePort(Com2);
    Tick();
    ASSERT_EQ(tk.boxes.size(), 1u);
    Click(kIdKeyRemote);
    Click(kIdKeyRemote);
    // One box from the query and one from each click: a key does not keep quiet after an earlier
    // failure as a query does.
    EXPECT_EQ(tk.boxes.size(), 3u);

    tk.whileBoxOpen = [&](const RecordedBox&) {
        Click(kIdKeyRemote);
        Click(kIdKeyInV);
    };
    Click(kIdKeyRemote);
    EXPECT_EQ(tk.boxes.size(), 4u);
    EXPECT_EQ(port.TakeSent(), "");
}

// A dead line: every byte is refused until the limit passes, and whatever
// comes in during each wait runs nested in it and is refused in turn.
struct DeadLineCase {
    const char* name;
    bool ticks;  // poll ticks come during the wait
    bool click;  // and a key is clicked in it
};

void PrintTo(const DeadLineCase& c, std::ostream* os) { *os << c.name; }

class DeadLine : public PanelTestWithParam<DeadLineCase> {};

TEST_P(DeadLine, ReportsOnceThoughNestedQueriesAreRefused) {
    const DeadLineCase& c = GetParam();
    constexpr int kClockStepMs = 1000;
    constexpr int kWaits = 3;
    port.refuseForever = true;
    port.clockStep = kClockStepMs;
    int nestedTicks = 0;
    int clicks = 0;
    int stepsInWait = 0;
    tk.onPump = [&](int) {
        if (c.ticks)
            tk.Script([&] {
                ++nestedTicks;
                Tick();
            });
        // The count lets one click through per wait. The key's own send waits on the dead line
        // too, and without the count its pumps would keep adding clicks.
        if (c.click && stepsInWait++ == 0)
            tk.Script([&] {
                ++clicks;
                Click(kIdKeyRemote);
            });
    };
    // Nested ticks move the poll on as well, so the decoding step can come up at the start of a
    // pass; it is stepped over there, as it would start no wait.
    for (int wait = 0; wait < kWaits; ++wait) {
        stepsInWait = 0;
        while (session.PollStep == kTicksPerCycle - 1) Tick();  // the decoding tick sends nothing
        Tick();
    }

    // A key clicked during a wait is not lost: it goes out right after the
    // query, fails on the dead line as well and says so.
    EXPECT_EQ(nestedTicks > 0, c.ticks);
    EXPECT_EQ(clicks, c.click ? kWaits : 0);
    // One clear for each send that waited out the limit: three queries, and with the key three
    // more, so six. The refused nested queries add none.
    EXPECT_EQ(port.errorClears.size(), static_cast<std::size_t>(kWaits + clicks));
    // The three queries share one box and each click adds its own: four with the key, one without.
    ASSERT_EQ(tk.boxes.size(), 1u + static_cast<std::size_t>(clicks));
    for (const RecordedBox& box : tk.boxes) ExpectTxErrorBox(box, panel);
    EXPECT_EQ(port.TakeSent(), "");
}

const DeadLineCase kDeadLineCases[] = {
    {"NestedTicks", true, false},
    {"NestedTicksAndAKey", true, true},
    {"AKey", false, true},
};

INSTANTIATE_TEST_SUITE_P(Refusals, DeadLine, ::testing::ValuesIn(kDeadLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A silent supply

inline constexpr int kKeypad[] = {kIdKeyOutput, kIdKeyFine, kIdKeyNorm, kIdKeyEnt, kIdKeyP,
                                  kIdKeyI,      kIdKeyU,    kIdKeyUV,   kIdEncoder};
// These stay enabled when the supply goes offline, while the keypad and the status lamps are
// disabled.
inline constexpr int kMarginKeys[] = {kIdKeyMarginNorm, kIdKeyMarginPlus,    kIdKeyMarginMinus,
                                      kIdKeySave,       kIdAdjustMarginPlus, kIdAdjustMarginMinus};
inline constexpr int kStatusLamps[] = {kIdLampOff,  kIdLampOn,     kIdLampOvertemp,
                                       kIdLampFine, kIdLampRemote, kIdLampLocked};

TEST_F(Failures, OnlineLightsOnlyWhenTextCame) {
    Answer("xyz");
    EXPECT_TRUE(Enabled(kIdLampOnline));
    // Switched off by hand, so an enabled lamp after the silent cycle could come from that cycle
    // alone.
    EnableWindow(Item(kIdLampOnline), false);
    Tick(kTicksPerCycle);
    EXPECT_FALSE(Enabled(kIdLampOnline));
}

TEST_F(Failures, ASilentSupplyIsShownOfflineAndOnlineAgainOnItsNextAnswer) {
    Answer("V12.34A1.234W012.3U12I1.23P123F000010");
    ASSERT_TRUE(Enabled(kIdLampOnline));

    // A cycle and a half of silence is still no reason.
    Tick(15);
    EXPECT_TRUE(Enabled(kIdLampOnline));
    EXPECT_EQ(Drawn(kIdVoltage), "12.34");

    // The sixteenth silent tick is the limit: fifteen left the readings standing above.
    Tick();
    EXPECT_FALSE(Enabled(kIdLampOnline));
    const struct {
        int control;
        const char* text;
        int fontHeight;
    } offline[] = {{kIdVoltage, "00.00", kFontAD},      {kIdCurrent, "0.000", kFontAD},
                   {kIdPower, "000.0", kFontAD},        {kIdVoltageLimit, "00", kFontMAX},
                   {kIdCurrentLimit, "0.00", kFontMAX}, {kIdPowerLimit, "000", kFontMAX}};
    for (const auto& o : offline) {
        const DrawnText drawn = GetDrawnText(Item(o.control));
        EXPECT_EQ(drawn.text, o.text) << o.control;
        EXPECT_EQ(drawn.fontHeight, o.fontHeight) << o.control;
    }
    for (int id : kKeypad) EXPECT_FALSE(Enabled(id)) << id;
    for (int id : kStatusLamps) EXPECT_FALSE(Enabled(id)) << id;
    for (int id : kMarginKeys) EXPECT_TRUE(Enabled(id)) << id;

    Tick(40);
    EXPECT_FALSE(Enabled(kIdLampOnline));

    // A live supply again: an answer to every query.
    while (session.PollStep != 0) Tick();
    // Ten places but two texts: the other eight are null and become a bare CR LF, an empty answer.
    // Starting at step 0, the tenth tick decodes them.
    const char* answers[kTicksPerCycle] = {"V05.00\r\n", "F000010\r\n"};
    for (const char* answer : answers) {
        if (answer)
            port.Receive(answer);
        else
            port.Receive("\r\n");
        Tick();
    }
    EXPECT_TRUE(Enabled(kIdLampOnline));
    EXPECT_EQ(Drawn(kIdVoltage), "05.00");
    for (int id : kKeypad) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(Failures, TheOfflineDisplayDropsTheTextCollectedSoFar) {
    Tick(kTicksPerCycle);
    port.Receive("V12.34");
    Tick();
    ASSERT_EQ(session.RxDataBuf, "V12.34");
    Tick(5);
    ASSERT_EQ(session.RxDataBuf, "V12.34");
    Tick();
    // The seventeenth tick without a decoded text clears the buffer, though V12.34 had come in on
    // the eleventh: text waiting for its decode does not hold the offline display back.
    EXPECT_EQ(session.RxDataBuf, "");
    EXPECT_EQ(Drawn(kIdVoltage), "00.00");
    while (session.PollStep != 0) Tick();
    // The rest of the cycle runs its decode; had V12.34 been kept, it would be drawn here.
    EXPECT_EQ(Drawn(kIdVoltage), "00.00");
    EXPECT_FALSE(Enabled(kIdLampOnline));
}

// ---- Exit

TEST_F(Failures, ExitReleasesTheFontsAndClosesThePanel) {
    Click(kIdKeyExit);
    // Exit destroys the window, not the CalcDialog, which is a member of the fixture, so its
    // fields can still be read.
    EXPECT_EQ(panel.fontAD, nullptr);
    EXPECT_EQ(panel.fontMAX, nullptr);
    EXPECT_EQ(panel.GetHandle(), nullptr);
}

TEST_F(Failures, NothingIsDrawnWithoutFonts) {
    panel.ReleaseFonts();
    Answer("V12.34U12F000010");
    EXPECT_EQ(Drawn(kIdVoltage), "");
    EXPECT_EQ(Drawn(kIdVoltageLimit), "");
    EXPECT_TRUE(Enabled(kIdKeyOutput));
    // Forty silent ticks pass the offline limit, so the offline texts are due as well and are not
    // drawn either.
    Tick(40);
    EXPECT_EQ(Drawn(kIdVoltage), "");
}

TEST_F(Failures, ATickResumedAfterExitDecodesWithoutDrawing) {
    session.PollStep = 8;
    // The refused bytes hold the outer tick in its send while the four scripts run in order: two
    // ticks, Exit, and then the text, which arrives with the window gone.
    port.refuseBytes = 4;
    tk.Script([&] { Tick(); });  // takes the "D" turn
    tk.Script([&] { Tick(); });  // ends the cycle
    tk.Script([&] { Click(kIdKeyExit); });
    tk.Script([&] { port.Receive("V12.34F000010"); });
    Tick();
    EXPECT_EQ(panel.GetHandle(), nullptr);
    EXPECT_EQ(panel.fontAD, nullptr);
    // The resumed tick did decode what came after "Exit".
    EXPECT_EQ(panel.InRemote, 1);
    EXPECT_EQ(session.RxDataBuf, "");
    EXPECT_TRUE(tk.boxes.empty());
}

TEST_F(Failures, ALineWaitingWhenExitIsPressedNeverGoesOut) {
    const supply::Origin tool{supply::OriginKind::NetworkClient, 1};
    // Press from a tool waits for a tick, so KN is still queued when Exit comes.
    session.Press(supply::Key::Norm, tool);
    port.refuseBytes = 2;  // the query waits for room: "Exit" comes meanwhile
    tk.Script([&] { Click(kIdKeyExit); });
    Tick();
    ASSERT_EQ(panel.GetHandle(), nullptr);
    Tick(3);  // as a tick suspended elsewhere would resume
    EXPECT_EQ(port.TakeSent().find("KN"), std::string::npos);
}

}  // namespace
