// One tick per timer message: nine queries, then the decode of what came.
#include <array>
#include <vector>

#include "panel_fixture.h"

using namespace owl;

namespace {

using PollCycle = PanelTest;

// Running the cycle twice shows that the step starts again at V after the decoding tick.
TEST_F(PollCycle, NineQueriesOneATickThenAQuietDecodingTick) {
    // The last, empty entry is the tenth tick, which decodes and sends nothing.
    const std::array<const char*, kTicksPerCycle> lines = {"V\r\n", "A\r\n", "W\r\n", "U\r\n", "I\r\n",
                                                           "P\r\n", "F\r\n", "B\r\n", "D\r\n", ""};
    for (int cycle = 0; cycle < 2; ++cycle)
        for (const char* line : lines) {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", expecting " << testing::PrintToString(line));
            Tick();
            EXPECT_EQ(port.TakeSent(), line);
        }
    EXPECT_TRUE(tk.boxes.empty());
}

// A timer message with another id must neither send a query nor move the step, or the cycle would
// run out of turn.
TEST_F(PollCycle, OtherTimersAreNotTicks) {
    panel.EvTimer(kPollTimerId + 1);
    EXPECT_EQ(port.TakeSent(), "");
    EXPECT_EQ(session.PollStep, 0);
}

// A reply may arrive in pieces spread over several ticks. The pieces are joined in RxDataBuf and
// nothing is drawn until the tenth tick.
TEST_F(PollCycle, RepliesAreCollectedOverTheCycleAndEmptiedByTheDecode) {
    Tick();
    port.Receive("V12.");
    Tick();
    port.Receive("34");
    Tick();
    EXPECT_EQ(session.RxDataBuf, "V12.34");
    // Three ticks have run, so these six bring the count to nine, one short of the decode.
    Tick(kTicksPerCycle - 4);
    EXPECT_EQ(Drawn(kIdVoltage), "");
    Tick();
    EXPECT_EQ(Drawn(kIdVoltage), "12.34");
    EXPECT_EQ(session.RxDataBuf, "");
}

// ---- Fields

struct FieldCase {
    const char* name;
    const char* reply;
    int control;
    const char* drawn;
    // Tells which of the two fonts drew the text: the measured outputs use the tall one, the
    // limits and margins the smaller one.
    int fontHeight;
};

class Fields : public PanelTestWithParam<FieldCase> {};

// Each reply gets a whole cycle, because drawing happens only in its last tick.
TEST_P(Fields, AreDrawnOnTheirControls) {
    const FieldCase& c = GetParam();
    Answer(c.reply);
    const DrawnText drawn = GetDrawnText(Item(c.control));
    EXPECT_EQ(drawn.text, c.drawn);
    EXPECT_EQ(drawn.fontHeight, c.fontHeight);
    EXPECT_EQ(drawn.x, 2);
    EXPECT_EQ(drawn.y, 2);
}

// A field has a fixed width and ends early only where the text ends: V12.345 is cut to five
// characters, 12.34. In V1.2 with its line end, the final line feed is dropped on collection but
// the carriage return falls inside the five and is drawn. Lower case tags are decoded after upper
// case ones wherever they stand, so u34 beats the later U12.
INSTANTIATE_TEST_SUITE_P(
    Decode, Fields,
    testing::Values(FieldCase{"OutputVoltage", "V12.34\r\n", kIdVoltage, "12.34", kFontAD},
                    FieldCase{"TextEndsInsideTheField", "V12.3", kIdVoltage, "12.3", kFontAD},
                    FieldCase{"OnlyTheFirstOfTwo", "V12.34\r\nV56.78\r\n", kIdVoltage, "12.34", kFontAD},
                    FieldCase{"FieldIsCutToItsWidth", "V12.345", kIdVoltage, "12.34", kFontAD},
                    FieldCase{"CarriageReturnInsideTheField", "V1.2\r\n", kIdVoltage, "1.2\r", kFontAD},
                    FieldCase{"OutputCurrent", "A1.234\r\n", kIdCurrent, "1.234", kFontAD},
                    FieldCase{"OutputPower", "W123.4\r\n", kIdPower, "123.4", kFontAD},
                    FieldCase{"VoltageLimit", "U12\r\n", kIdVoltageLimit, "12", kFontMAX},
                    FieldCase{"CurrentLimit", "I1.23\r\n", kIdCurrentLimit, "1.23", kFontMAX},
                    FieldCase{"PowerLimit", "P123\r\n", kIdPowerLimit, "123", kFontMAX},
                    FieldCase{"SelectedVoltageLimit", "u12\r\n", kIdVoltageLimit, "12", kFontMAX},
                    FieldCase{"SelectedCurrentLimit", "i1.23\r\n", kIdCurrentLimit, "1.23", kFontMAX},
                    FieldCase{"SelectedPowerLimit", "p123\r\n", kIdPowerLimit, "123", kFontMAX},
                    FieldCase{"LowerCaseIsDrawnLast", "u34\r\nU12\r\n", kIdVoltageLimit, "34", kFontMAX},
                    FieldCase{"PlusMargin", "B 10\r\n", kIdMarginPlus, " 10", kFontMAX},
                    FieldCase{"MinusMargin", "D 05\r\n", kIdMarginMinus, " 05", kFontMAX}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Unit lamps

struct UnitLampCase {
    const char* name;
    // A pointer to the member lets one test set whichever flag the case names.
    std::int16_t CalcDialog::*selection;  // nullptr: nothing selected
    const char* reply;
    int lamp;
    bool lit;
};

class UnitLamps : public PanelTestWithParam<UnitLampCase> {};

// An upper case limit tag lights its lamp only if the panel has that limit selected; a lower case
// tag lights it regardless.
TEST_P(UnitLamps, FollowTheSelectionOrTheLowerCaseTag) {
    const UnitLampCase& c = GetParam();
    // Start from the other state, so that the reply must switch the lamp.
    EnableWindow(Item(c.lamp), !c.lit);
    // The flag survives until the decode because these replies hold no status field, and only a
    // local status clears it.
    if (c.selection) panel.*c.selection = 1;
    Answer(c.reply);
    EXPECT_EQ(Enabled(c.lamp), c.lit);
}

// VoltageBoth has nothing selected, so U alone would put the lamp out; the lower case tag, handled
// later, lights it again.
INSTANTIATE_TEST_SUITE_P(Decode, UnitLamps,
                         testing::Values(UnitLampCase{"VoltageNotSelected", nullptr, "U12", kIdLampV, false},
                                         UnitLampCase{"VoltageSelected", &CalcDialog::SelU, "U12", kIdLampV, true},
                                         UnitLampCase{"OtherLimitSelected", &CalcDialog::SelI, "U12", kIdLampV, false},
                                         UnitLampCase{"VoltageLowerCase", nullptr, "u12", kIdLampV, true},
                                         UnitLampCase{"VoltageBoth", nullptr, "U12u12", kIdLampV, true},
                                         UnitLampCase{"CurrentNotSelected", nullptr, "I1.23", kIdLampA, false},
                                         UnitLampCase{"CurrentSelected", &CalcDialog::SelI, "I1.23", kIdLampA, true},
                                         UnitLampCase{"CurrentLowerCase", nullptr, "i1.23", kIdLampA, true},
                                         UnitLampCase{"PowerNotSelected", nullptr, "P123", kIdLampW, false},
                                         UnitLampCase{"PowerSelected", &CalcDialog::SelP, "P123", kIdLampW, true},
                                         UnitLampCase{"PowerLowerCase", nullptr, "p123", kIdLampW, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cycle's text that ends at a tag carries an empty field: the last reading
// must not stay up as if the supply had sent it again.
TEST_F(PollCycle, ATagAtTheEndOfTheTextBlanksItsDisplay) {
    Answer("V12.34\r\nU12\r\n");
    // V is the last character, so its field is empty, while the U before it is still decoded as
    // usual.
    Answer("U15\r\nV");
    EXPECT_EQ(Drawn(2015), "");
    EXPECT_EQ(Drawn(2001), "15");
}

TEST_F(PollCycle, AReplyWithoutTagsChangesNothingButStillEndsTheDecode) {
    // Gives every watched display and lamp a known state first, so that an unwanted change would
    // show.
    Answer("V12.34U12F000010");
    // Put out by hand, so that finding it lit below proves the end of the decode was reached.
    EnableWindow(Item(kIdLampOnline), false);
    const std::vector<int> watched = {kIdLampV, kIdLampRemote, kIdLampOn, kIdLampOff, kIdKeyOutput, kIdEncoder};
    std::vector<bool> before;
    for (int id : watched) before.push_back(Enabled(id));

    // None of these characters is a tag, and the digits mean nothing without one.
    Answer("xyz 0123\r\n");
    EXPECT_EQ(Drawn(kIdVoltage), "12.34");
    EXPECT_EQ(Drawn(kIdVoltageLimit), "12");
    for (std::size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(Enabled(watched[i]), before[i]) << watched[i];
    EXPECT_EQ(panel.InRemote, 1);
    EXPECT_TRUE(Enabled(kIdLampOnline));
    EXPECT_EQ(session.RxDataBuf, "");
}

// ---- Status

inline constexpr int kRemoteKeys[] = {
    kIdKeyOutput,     kIdKeyFine,        kIdKeyNorm, kIdKeyEnt,           kIdKeyP,
    kIdKeyI,          kIdKeyU,           kIdKeyUV,   kIdEncoder,          kIdKeyMarginNorm,
    kIdKeyMarginPlus, kIdKeyMarginMinus, kIdKeySave, kIdAdjustMarginPlus, kIdAdjustMarginMinus};

// The expected remote flag stands for more than its lamp: the remote keys and InRemote have to
// follow it too.
struct StatusCase {
    const char* name;
    const char* reply;
    bool off, on, overtemp, fine, remote, locked;
};

class Status : public PanelTestWithParam<StatusCase> {};

// Lamps, keys and InRemote all come from one status field and must agree after each decode.
TEST_P(Status, SwitchesLampsRemoteKeysAndRemoteState) {
    const StatusCase& c = GetParam();
    // From both ends, so that every lamp and key must be switched either way.
    for (const char* start : {"F111111", "F000000"}) {
        SCOPED_TRACE(testing::Message() << "after " << start);
        Answer(start);
        Answer(c.reply);
        EXPECT_EQ(Enabled(kIdLampOff), c.off);
        EXPECT_EQ(Enabled(kIdLampOn), c.on);
        EXPECT_EQ(Enabled(kIdLampOvertemp), c.overtemp);
        EXPECT_EQ(Enabled(kIdLampFine), c.fine);
        EXPECT_EQ(Enabled(kIdLampRemote), c.remote);
        EXPECT_EQ(Enabled(kIdLampLocked), c.locked);
        for (int key : kRemoteKeys) EXPECT_EQ(Enabled(key), c.remote) << "key " << key;
        EXPECT_EQ(panel.InRemote, c.remote ? 1 : 0);
        // These two stay disabled whatever the status says, even with all positions set.
        EXPECT_FALSE(Enabled(kIdKeyCE));
        EXPECT_FALSE(Enabled(kIdKeyLock));
        // The remote key must stay usable under local operation, as it is the way back to remote.
        EXPECT_TRUE(Enabled(kIdKeyRemote));
    }
}

// A position counts as set only when it holds a 1; other characters and positions past the end
// read as clear. F01 therefore gives output off and overtemperature on, with the rest off. The off
// lamp is the inverse of the first position. In the last row the first field, F100010, wins over
// the F011001 after it.
INSTANTIATE_TEST_SUITE_P(
    Decode, Status,
    testing::Values(StatusCase{"RemoteOnly", "F000010", true, false, false, false, true, false},
                    StatusCase{"Local", "F000000", true, false, false, false, false, false},
                    StatusCase{"AllSet", "F111111", false, true, true, true, true, true},
                    StatusCase{"PositionFourIsNotRead", "F111011", false, true, true, true, true, true},
                    StatusCase{"PositionFourAlone", "F000100", true, false, false, false, false, false},
                    StatusCase{"CutShort", "F01", true, false, true, false, false, false},
                    StatusCase{"OnlyAOneIsSet", "F2 x.02", true, false, false, false, false, false},
                    StatusCase{"TheFirstStatusCounts", "F100010\r\nF011001", false, true, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection ends only when a status reports local operation. A remote status keeps it, and so
// does a cycle with no status at all.
TEST_F(PollCycle, LocalOperationClearsTheSelection) {
    GoRemote();
    Click(kIdKeyU);
    Answer("F000010");
    EXPECT_EQ(panel.SelU, 1);
    Answer("V12.34");
    EXPECT_EQ(panel.SelU, 1);
    Answer("F000000");
    EXPECT_EQ(panel.SelU, 0);

    GoRemote();
    // Set directly, since no key leaves both flags on; one local status then has to clear the two
    // together.
    panel.SelI = 1;
    panel.SelP = 1;
    Answer("F000000");
    EXPECT_EQ(panel.SelI, 0);
    EXPECT_EQ(panel.SelP, 0);
}

// With no status field there is nothing to judge the state by, so the keys must not fall back to
// disabled.
TEST_F(PollCycle, ACycleWithoutStatusLeavesTheRemoteState) {
    GoRemote();
    Answer("V12.34");
    EXPECT_EQ(panel.InRemote, 1);
    for (int key : kRemoteKeys) EXPECT_TRUE(Enabled(key)) << "key " << key;
}

// ---- Collected text

TEST_F(PollCycle, TextPastAHundredCharactersIsDropped) {
    // NUL bytes count as characters like any other.
    std::string filler(95, 'x');
    filler[10] = '\0';
    port.Receive(filler);
    Tick();
    ASSERT_EQ(session.RxDataBuf.size(), 95u);
    // Ten more characters would make 105, over the limit of 100. The whole buffer is emptied, the
    // 95 already collected included, so this V reading is never drawn.
    port.Receive("V12.34xxxx");
    Tick();
    EXPECT_EQ(session.RxDataBuf, "");
    // Collection starts afresh after the drop, within the same cycle.
    port.Receive("A1.234");
    Tick();
    EXPECT_EQ(session.RxDataBuf, "A1.234");
    // Three ticks are done, so these seven include the tenth, which decodes.
    Tick(kTicksPerCycle - 3);
    EXPECT_EQ(Drawn(kIdVoltage), "");
    EXPECT_EQ(Drawn(kIdCurrent), "1.234");
}

// The text ends in two line feeds and must keep the first of them.
TEST_F(PollCycle, OnlyOneFinalLineFeedIsDropped) {
    port.Receive("V12.34\r\n\n");
    Tick();
    EXPECT_EQ(session.RxDataBuf, "V12.34\r\n");
}

TEST_F(PollCycle, AReadErrorAppendsNothing) {
    port.Receive("V12.34");
    // The port does hold a reading, but the failing read must keep it out of the buffer, so the
    // decode finds nothing to draw.
    port.readResult = -1;
    Tick(kTicksPerCycle);
    EXPECT_EQ(session.RxDataBuf, "");
    EXPECT_EQ(Drawn(kIdVoltage), "");
}

// ---- Ticks nested in a send

TEST_F(PollCycle, AStepLeftPastNineByANestedTickEndsTheCycleOnTheNextTick) {
    // Step 8 is the last query, D.
    session.PollStep = 8;
    // The refused byte makes the send wait, and the script runs a second tick during that wait.
    port.refuseBytes = 1;
    tk.Script([&] { Tick(); });
    Tick();
    EXPECT_EQ(port.TakeSent(), "D\r\n");
    // Both ticks advance the step, from 8 to 10, so it jumps over 9. The decode must therefore
    // accept any step past the last query; a test for exactly 9 would never end this cycle.
    ASSERT_EQ(session.PollStep, 10);
    port.Receive("V12.34");
    Tick();
    EXPECT_EQ(port.TakeSent(), "");
    EXPECT_EQ(Drawn(kIdVoltage), "12.34");
    EXPECT_EQ(session.PollStep, 0);
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\n");
}

// The nested tick sends nothing and raises no box, yet it still advances the step. The two ticks
// move it from 0 to 2, so the A query is left out of this cycle and W comes next.
TEST_F(PollCycle, ATickInsideAQuerysSendIsRefusedButTakesItsTurn) {
    port.refuseBytes = 1;
    tk.Script([&] { Tick(); });
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\n");
    EXPECT_TRUE(tk.boxes.empty());
    EXPECT_EQ(session.PollStep, 2);
    Tick();
    EXPECT_EQ(port.TakeSent(), "W\r\n");
}

// The nested ticks finish the cycle while the outer one is still sending D. The outer tick must
// then decode as well, so text that arrived in between is drawn at once.
TEST_F(PollCycle, ANestedTickThatEndsTheCycleMakesTheInterruptedTickDecodeToo) {
    session.PollStep = 8;
    port.Receive("V12.34");
    // Three refusals give three waits, one for each script below, in the order they are queued.
    port.refuseBytes = 3;
    tk.Script([&] { Tick(); });  // takes the "D" turn
    tk.Script([&] { Tick(); });  // ends the cycle and decodes
    // Arrives after the nested decode has drawn 12.34, so only a second decode by the outer tick
    // can show 56.78.
    tk.Script([&] { port.Receive("V56.78"); });
    Tick();
    EXPECT_EQ(port.TakeSent(), "D\r\n");
    EXPECT_EQ(Drawn(kIdVoltage), "56.78");
    EXPECT_EQ(session.RxDataBuf, "");
    // The nested decode set the step back to 0 and the interrupted tick then counted itself, so
    // the next query is A and not V.
    EXPECT_EQ(session.PollStep, 1);
}

}  // namespace
