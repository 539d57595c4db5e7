// The status model as a client sees it, on the real supply session: the
// conditions from what the supply reports, the events that their transitions
// latch, the standard events, the enables and the status byte.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "safety/protection.h"
#include "scpi/client_fixture.h"
#include "scpi/errors.h"
#include "scpi/session.h"

namespace scpi {
namespace {

using scpi_test::SessionTest;
using scpi_test::State;
using S = State;

// The registers' events read and cleared, so that only what follows counts.
class StatusTest : public SessionTest {
protected:
    // Brings the supply to a known state first and then sends *CLS. The other order would leave
    // the events latched by the report itself in the registers. The clear also drops the power-on
    // bit, so tests that need the 128 must not call this. The empty reply check proves that
    // nothing is left over to mix with a later answer.
    void Settle(State state) {
        Report(state);
        Feed("*CLS");
        ASSERT_EQ(TakeReplies(), "");
    }
    std::string Ask(std::string_view line) {
        Feed(line);
        return TakeReplies();
    }
};

struct ConditionCase {
    State state;
    bool sequence;
    const char* conditions;  // STAT:OPER:COND?;:STAT:QUES:COND?
};

// WithParamInterface is mixed in because the fixture already derives from the session fixture, so
// TestWithParam, itself a test class, can't serve as a second base.
class ConditionCaseTest : public StatusTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionCaseTest, TheConditionsAreWhatTheSupplyReports) {
    Report(GetParam().state);
    instrument.SetSequenceRunning(GetParam().sequence);
    // The leading colon after the semicolon takes the header path back to the root. Without it the
    // second query would be looked up below STAT:OPER.
    EXPECT_EQ(Ask("STAT:OPER:COND?;:STAT:QUES:COND?"), GetParam().conditions);
    EXPECT_EQ(Errors(), std::vector<int>{});
}

// The expected numbers are sums of bits. In the operation register 256 stands while the output is
// on, 512 while the supply is under remote control and 1024 while a sequence runs, so remote with
// a sequence gives 256 + 512 + 1024 = 1792. In the questionable register 16 is overtemperature and
// 512 means no usable reading. The sequence bit doesn't depend on the supply: offline it still
// shows 1024.
INSTANTIATE_TEST_SUITE_P(
    Bits, ConditionCaseTest,
    ::testing::Values(ConditionCase{S::kRemote, false, "768;0\n"}, ConditionCase{S::kLocal, false, "256;0\n"},
                      ConditionCase{S::kOutputOff, false, "512;0\n"}, ConditionCase{S::kOvertemp, false, "768;16\n"},
                      ConditionCase{S::kNoStatus, false, "0;0\n"}, ConditionCase{S::kOffline, false, "0;512\n"},
                      ConditionCase{S::kNoReading, false, "0;512\n"}, ConditionCase{S::kRemote, true, "1792;0\n"},
                      ConditionCase{S::kOffline, true, "1024;512\n"}));

// From one state to another: what the filters let into the event registers.
struct TransitionCase {
    State from;
    // Sent after the starting state has settled, so it acts on the one transition that follows. An
    // empty string leaves the default filters in force.
    const char* filters;
    State to;
    const char* events;  // STAT:OPER?;:STAT:QUES?
};

class TransitionCaseTest : public StatusTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionCaseTest, TheFiltersLatchTheTransitions) {
    const TransitionCase& c = GetParam();
    // The order matters: the starting state and its clear, then the filters, then the new state.
    // Filters set before the settling would also act on the transition into the starting state.
    Settle(c.from);
    Feed(c.filters);
    Report(c.to);
    EXPECT_EQ(Ask("STAT:OPER?;:STAT:QUES?"), c.events);
    EXPECT_EQ(Ask("STAT:OPER?;:STAT:QUES?"), "0;0\n") << "read and cleared";
    EXPECT_EQ(Errors(), std::vector<int>{});
}

// By default rising bits latch and falling ones don't: output off to remote goes from 512 to 768
// and latches 256, while the way back latches nothing. NTR adds the falling edge, so remote to
// offline with NTR 32767 drops both bits and latches 768. A bit that stays set is no transition,
// which is why PTR 512 yields 0 when 512 was already up. STAT:PRES undoes the NTR set just before
// it.
INSTANTIATE_TEST_SUITE_P(
    Filters, TransitionCaseTest,
    ::testing::Values(TransitionCase{S::kOutputOff, "", S::kRemote, "256;0\n"},
                      TransitionCase{S::kRemote, "", S::kOutputOff, "0;0\n"},
                      TransitionCase{S::kRemote, "STAT:OPER:NTR 256;PTR 0", S::kOutputOff, "256;0\n"},
                      TransitionCase{S::kOutputOff, "STAT:OPER:PTR 0", S::kRemote, "0;0\n"},
                      TransitionCase{S::kOutputOff, "STAT:OPER:PTR 512", S::kRemote, "0;0\n"},
                      TransitionCase{S::kLocal, "", S::kRemote, "512;0\n"},
                      TransitionCase{S::kRemote, "", S::kOvertemp, "0;16\n"},
                      TransitionCase{S::kOvertemp, "STAT:QUES:NTR 16", S::kRemote, "0;16\n"},
                      TransitionCase{S::kRemote, "", S::kOffline, "0;512\n"},
                      TransitionCase{S::kRemote, "STAT:OPER:NTR 32767", S::kOffline, "768;512\n"},
                      TransitionCase{S::kRemote, "STAT:QUES:PTR 16", S::kOffline, "0;0\n"},
                      TransitionCase{S::kRemote, "STAT:OPER:NTR 256;:STAT:PRES", S::kOutputOff, "0;0\n"},
                      TransitionCase{S::kNoReading, "", S::kRemote, "768;0\n"},
                      TransitionCase{S::kNoReading, "STAT:QUES:NTR 512", S::kRemote, "768;512\n"}));

// Each cycle's conditions are seen as it is decoded: a change that is undone
// before any query still latches.
TEST_F(StatusTest, AnEventLatchesWithoutAQueryInBetween) {
    // Operation conditions run 512, 768, 512, 1536, 512. The two rises latch 256 and 1024,
    // together 1280, while the condition read at the end is back at 512.
    Settle(State::kOutputOff);
    Report(State::kRemote);
    Report(State::kOutputOff);
    instrument.SetSequenceRunning(true);
    instrument.SetSequenceRunning(false);
    EXPECT_EQ(Ask("STAT:OPER:COND?;EVEN?"), "512;1280\n");
}

TEST_F(StatusTest, EachClientHasItsOwnEventsAndFilters) {
    Settle(State::kOutputOff);
    std::string theirs;
    // A second session on the same instrument. Its reply text is captured by reference, so the
    // string is declared first and outlives the session. Its PTR 0 must not keep the 256 out of
    // the fixture's session, and its read must not clear it there.
    Session other{instrument, Join(), [&theirs](std::string text) { theirs += text; }};
    other.Feed("STAT:OPER:PTR 0");
    Report(State::kRemote);
    other.Feed("STAT:OPER?");
    EXPECT_EQ(theirs, "0\n");
    EXPECT_EQ(Ask("STAT:OPER?"), "256\n");
}

// The standard event status register after the lines, read with *ESR?.
struct EventCase {
    std::vector<const char*> lines;
    const char* esr;
};

class EventCaseTest : public StatusTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventCaseTest, TheStandardEventsAreSetWhereTheStandardsSay) {
    Settle(State::kRemote);
    for (const char* line : GetParam().lines) Feed(line);
    // Flushes and discards what the lines answered, so that the next reply holds the register's
    // value alone.
    Flush();
    TakeReplies();
    EXPECT_EQ(Ask("*ESR?"), GetParam().esr);
    EXPECT_EQ(Ask("*ESR?"), "0\n") << "read and cleared";
}

// Command errors set 32, execution errors 16, device errors 8 and a finished *OPC 1. Different
// errors add up: FOO and VOLT 200 give 32 + 16 = 48, while repeats of one kind leave the bit as it
// is. Seventeen unread FOOs overflow the error queue, and that overflow is a device error: 32 + 8
// = 40.
INSTANTIATE_TEST_SUITE_P(Bits, EventCaseTest,
                         ::testing::Values(EventCase{{}, "0\n"}, EventCase{{"FOO"}, "32\n"},
                                           EventCase{{"VOLT 5 A"}, "32\n"}, EventCase{{"VOLT 200"}, "16\n"},
                                           EventCase{{"VOLT?"}, "16\n"}, EventCase{{"*OPC"}, "1\n"},
                                           EventCase{{"FOO", "VOLT 200"}, "48\n"}, EventCase{{"FOO", "*CLS"}, "0\n"},
                                           EventCase{{"*ESE 255", "*ESE 256"}, "16\n"},
                                           EventCase{std::vector<const char*>(17, "FOO"), "40\n"}));

TEST_F(StatusTest, AClientStartsWithPowerOn) {
    // Asked without settling first, since the *CLS in there would clear the 128. Reading it once
    // uses it up.
    EXPECT_EQ(Ask("*ESR?"), "128\n");
    EXPECT_EQ(Ask("*ESR?"), "0\n");
}

TEST_F(StatusTest, AnOverrunIsADeviceError) {
    Settle(State::kRemote);
    session.Overrun();
    EXPECT_EQ(Ask("*ESR?"), "8\n");
}

TEST_F(StatusTest, AFailedSendIsADeviceError) {
    Settle(State::kRemote);
    ClosePort(Com2);
    // The expected 8 alone, without 16 or 32, shows that the line itself was accepted and that the
    // failure belongs to the sending.
    Feed("VOLT 5");
    Flush();
    EXPECT_EQ(Ask("*ESR?"), "8\n");
}

// The status byte after the lines, read with *STB? and with StatusByte.
struct ByteCase {
    State to;  // reported after the lines
    std::vector<const char*> lines;
    int stb;
    int withMessage;  // when a message is available
};

class ByteCaseTest : public StatusTest, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(ByteCaseTest, TheStatusByteSumsUpTheEnabledRegisters) {
    // Settle isn't used here, because its *CLS would remove the power-on event. Several rows rely
    // on that 128 as a ready-made standard event, so just the operation and questionable events
    // are read away.
    Report(State::kOutputOff);
    Feed("STAT:OPER?;:STAT:QUES?");
    TakeReplies();
    for (const char* line : GetParam().lines) Feed(line);
    TakeReplies();
    // Reported after the lines, so the enables are already in place when the transition latches,
    // and a *CLS among the lines can't wipe it.
    Report(GetParam().to);
    EXPECT_EQ(session.StatusByte(false), GetParam().stb);
    EXPECT_EQ(session.StatusByte(true), GetParam().withMessage);
    // The query answers with the value for no message available: its own reply isn't counted as
    // the waiting message.
    EXPECT_EQ(Ask("*STB?"), std::to_string(GetParam().stb) + "\n");
    // A second time: the status byte clears nothing.
    EXPECT_EQ(Ask("*STB?"), std::to_string(GetParam().stb) + "\n");
}

// The byte adds 4 for a queued error, 8 for questionable, 16 for a message, 32 for standard
// events, 128 for operation, and 64 when *SRE enables a bit that is set. With *ESE 128;*SRE 16 the
// power-on event gives 32; a message adds 16 and, being enabled, 64, so 112. *SRE 64 has no
// effect, as the summary bit can't request itself. ENAB 512 stays at 0 for remote, because that
// bit was already set and never rose.
INSTANTIATE_TEST_SUITE_P(
    Summaries, ByteCaseTest,
    ::testing::Values(
        ByteCase{S::kOutputOff, {}, 0, 16}, ByteCase{S::kOutputOff, {"*ESE 128"}, 32, 48},
        ByteCase{S::kOutputOff, {"*ESE 128;*SRE 32"}, 96, 112}, ByteCase{S::kOutputOff, {"*ESE 128;*SRE 16"}, 32, 112},
        ByteCase{S::kOutputOff, {"*SRE 16"}, 0, 80}, ByteCase{S::kOutputOff, {"*ESE 127"}, 0, 16},
        ByteCase{S::kOutputOff, {"*CLS", "FOO"}, 4, 20}, ByteCase{S::kOutputOff, {"*CLS", "FOO", "*SRE 4"}, 68, 84},
        ByteCase{S::kOutputOff, {"*CLS", "FOO", "SYST:ERR?"}, 0, 16},
        ByteCase{S::kOutputOff, {"*CLS", "FOO", "*ESE 32"}, 36, 52},
        ByteCase{S::kRemote, {"STAT:OPER:ENAB 256"}, 128, 144}, ByteCase{S::kRemote, {"STAT:OPER:ENAB 512"}, 0, 16},
        ByteCase{S::kRemote, {"STAT:OPER:ENAB 256;*SRE 128"}, 192, 208},
        ByteCase{S::kRemote, {"STAT:OPER:ENAB 256;*SRE 8"}, 128, 144},
        ByteCase{S::kOvertemp, {"STAT:QUES:ENAB 16"}, 8, 24},
        ByteCase{S::kOffline, {"STAT:QUES:ENAB 512;*SRE 8"}, 72, 88},
        ByteCase{S::kOffline, {"STAT:QUES:ENAB 16"}, 0, 16},
        ByteCase{S::kRemote, {"STAT:OPER:ENAB 256;*SRE 64"}, 128, 144},
        ByteCase{S::kRemote, {"STAT:OPER:ENAB 256;:STAT:PRES"}, 0, 16},
        ByteCase{S::kOutputOff, {"*ESE 255;:STAT:QUES:ENAB 512", "FOO", "*CLS"}, 0, 16}));

TEST_F(StatusTest, ClearEmptiesTheEventsAndKeepsTheEnables) {
    Settle(State::kOutputOff);
    Feed("*ESE 255;:STAT:OPER:ENAB 256;:STAT:QUES:ENAB 512");
    Feed("FOO");
    Report(State::kRemote);
    Report(State::kOffline);
    // Each summary has its own cause: 4 and 32 come from FOO, 128 from the output bit rising on
    // the way to remote, and 8 from the supply going offline.
    EXPECT_EQ(session.StatusByte(false), 4 | 8 | 32 | 128);
    Feed("*CLS");
    EXPECT_EQ(session.StatusByte(false), 0);
    // The final 512 is the questionable condition: the clear empties events, not conditions, and a
    // condition that merely persists doesn't latch again.
    EXPECT_EQ(Ask("*ESE?;:STAT:OPER:ENAB?;:STAT:QUES:ENAB?;COND?"), "255;256;512;512\n");
}

// The registers' values, their bounds and defaults, and the preset.
struct RegisterCase {
    const char* line;
    const char* reply;
    std::vector<int> errors;
};

class RegisterCaseTest : public StatusTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterCaseTest, TakesAndAnswersTheValues) {
    // The *CLS in the settling also empties the error queue, so the errors compared below come
    // from the case's line alone.
    Settle(State::kRemote);
    EXPECT_EQ(Ask(GetParam().line), GetParam().reply);
    EXPECT_EQ(Errors(), GetParam().errors);
}

// Values are rounded (3.6 becomes 4) and then bounded: 0 to 255 for *ESE, 0 to 32767 for the
// STATus registers. A value out of range gives -222, leaves the register unchanged and doesn't
// stop the rest of the line. *SRE drops its bit 64 without an error, so 255 reads back as 191.
// STAT:PRES restores enables and filters of both STATus registers but leaves *ESE and *SRE alone,
// and *CLS touches no enable.
INSTANTIATE_TEST_SUITE_P(
    Values, RegisterCaseTest,
    ::testing::Values(RegisterCase{"*ESE?;*SRE?", "0;0\n", {}}, RegisterCase{"*ESE 36;*ESE?", "36\n", {}},
                      RegisterCase{"*ESE 255;*ESE?", "255\n", {}}, RegisterCase{"*ESE 3.6;*ESE?", "4\n", {}},
                      RegisterCase{"*ESE 256;*ESE?", "0\n", {-222}}, RegisterCase{"*ESE -1", "", {-222}},
                      RegisterCase{"*ESE MAX;*ESE?", "255\n", {}}, RegisterCase{"*ESE? MAX", "255\n", {}},
                      RegisterCase{"*SRE 255;*SRE?", "191\n", {}}, RegisterCase{"*SRE 64;*SRE?", "0\n", {}},
                      RegisterCase{"STAT:OPER:ENAB?;PTR?;NTR?", "0;32767;0\n", {}},
                      RegisterCase{"STAT:QUES:ENAB?;PTR?;NTR?", "0;32767;0\n", {}},
                      RegisterCase{"STAT:OPER:ENAB 32767;ENAB?", "32767\n", {}},
                      RegisterCase{"STAT:OPER:ENAB 32768;ENAB?", "0\n", {-222}},
                      RegisterCase{"STAT:QUES:ENAB MAX;ENAB?", "32767\n", {}},
                      RegisterCase{"STAT:QUES:ENAB? MAX", "32767\n", {}}, RegisterCase{"STAT:QUES:PTR? MIN", "0\n", {}},
                      RegisterCase{"STAT:OPER:PTR 0;PTR DEF;PTR?", "32767\n", {}},
                      RegisterCase{"STAT:OPER:NTR 5;NTR DEF;NTR?", "0\n", {}},
                      RegisterCase{"STAT:QUES:NTR 16;NTR?", "16\n", {}},
                      RegisterCase{"STAT:OPER:ENAB 256;PTR 0;NTR 256;:STAT:QUES:ENAB 16;PTR 0;NTR 16;:STAT:PRES;"
                                   ":STAT:OPER:ENAB?;PTR?;NTR?;:STAT:QUES:ENAB?;PTR?;NTR?",
                                   "0;32767;0;0;32767;0\n",
                                   {}},
                      RegisterCase{"*ESE 32;*SRE 32;:STAT:PRES;*ESE?;*SRE?", "32;32\n", {}},
                      RegisterCase{"*ESE 32;*CLS;*ESE?", "32\n", {}},
                      RegisterCase{"STAT:OPER:ENAB 256;*CLS;:STAT:OPER:ENAB?", "256\n", {}}));

// Zero means passed. The result follows the present state rather than a latched one, so it turns
// back to 1 as soon as the supply is offline.
TEST_F(StatusTest, SelfTestPassesWhileTheSupplyAnswers) {
    EXPECT_EQ(Ask("*TST?"), "1\n") << "before the first reading";
    Report(State::kRemote);
    EXPECT_EQ(Ask("*TST?"), "0\n");
    Report(State::kOffline);
    EXPECT_EQ(Ask("*TST?"), "1\n");
}

// *OPC sets its bit once the supply has answered what came before it, and
// holds nothing back meanwhile; *CLS takes back an *OPC still waiting.
TEST_F(StatusTest, OperationCompleteSetsItsBitOnceSettled) {
    Settle(State::kRemote);
    // The 0 from *ESR? shows the bit still waiting, and the identity in the same reply shows that
    // later commands run regardless.
    EXPECT_EQ(Ask("VOLT 3;*OPC;*ESR?;*IDN?"), "0;TALVEN,Remote Control Tester,0,1.2.3\n");
    Tick();
    EXPECT_EQ(Wire(), std::vector<std::string>{"SV 03.00"});
    EXPECT_EQ(Ask("*ESR?"), "0\n") << "gone out, not yet answered";
    // The cycle in progress began before the setting: a new one begins at once.
    port.Receive(scpi_test::kOnRemote);
    Tick();
    port.Receive(scpi_test::kOnRemote);
    // One tick came before these and one follows, so the new cycle gets 1 + (N - 2) + 1 = N ticks
    // in all. The bit must appear on the last of them, not earlier.
    Tick(scpi_test::kTicksPerCycle - 2);
    EXPECT_EQ(Ask("*ESR?"), "0\n") << "before the cycle's decode";
    Tick();
    EXPECT_EQ(Ask("*ESR?"), "1\n");
    EXPECT_EQ(Errors(), std::vector<int>{});
}

TEST_F(StatusTest, ClearTakesBackAWaitingOperationComplete) {
    Settle(State::kRemote);
    Feed("VOLT 3;*OPC;*CLS");
    // Three full cycles with the supply answering, well beyond what the test above needs for the
    // bit, so a 0 afterwards means the wait was cancelled rather than still running.
    for (int i = 0; i < 3 * scpi_test::kTicksPerCycle; ++i) Serve(scpi_test::kOnRemote);
    EXPECT_EQ(Ask("*ESR?"), "0\n");
    Feed("*OPC");
    for (int i = 0; i < 3 * scpi_test::kTicksPerCycle; ++i) Serve(scpi_test::kOnRemote);
    EXPECT_EQ(Ask("*ESR?"), "1\n") << "one after the clear";
}

TEST_F(StatusTest, OperationCompleteWithNothingOutstandingSetsItsBitAtOnce) {
    Settle(State::kRemote);
    // No tick lies between the two commands, so the bit has to be set while the line is being
    // handled.
    EXPECT_EQ(Ask("*OPC;*ESR?"), "1\n");
}

TEST_F(StatusTest, OperationCompleteOnASilentSupplyStillSetsItsBit) {
    Settle(State::kRemote);
    Feed("VOLT 3;*OPC");
    // No answers are fed in, so the ticks run until the supply counts as offline. The bound of 100
    // keeps the test from hanging if that never happens.
    for (int i = 0; i < 100 && supply.Current().online; ++i) Tick();
    // 17 is 1 for the completed operation plus 16 for the execution error -230 queued when the
    // supply falls silent.
    EXPECT_EQ(Ask("*ESR?"), "17\n");
    EXPECT_EQ(Errors(), std::vector<int>{-230});
}

// A protection level the reading passes: its bit while tripped, and the
// other's beside it, until the trip is cleared.
struct TripBitsCase {
    safety::ProtectionLevel voltage;
    safety::ProtectionLevel current;
    const char* questionable;
};

class TripBitsTest : public StatusTest, public ::testing::WithParamInterface<TripBitsCase> {};

TEST_P(TripBitsTest, AreSetWhileTrippedAndClearedWithIt) {
    // The levels must be in place before the settling, since its reading is what trips them. That
    // state also holds the overtemperature bit, so each expected value includes 16.
    supply.Protection().Voltage() = GetParam().voltage;
    supply.Protection().Current() = GetParam().current;
    Settle(S::kOvertemp);
    EXPECT_EQ(Ask("STAT:QUES:COND?"), GetParam().questionable);
    // Both levels are disabled before the clear, so the unchanged reading has nothing left to
    // exceed. The 16 that remains is the overtemperature, which clearing a trip doesn't touch.
    supply.Protection().Voltage().enabled = supply.Protection().Current().enabled = false;
    EXPECT_EQ(Ask("OUTP:PROT:CLE;:STAT:QUES:COND?"), "16\n");
}

// The reading passes 11.5 and 0.4 but not 12 and 0.48. A voltage trip adds 1 and a current trip 2
// to the 16, so both together give 19. The last row has both levels enabled and neither passed,
// hence a plain 16.
INSTANTIATE_TEST_SUITE_P(Protection, TripBitsTest,
                         ::testing::Values(TripBitsCase{{11.5, true}, {10, false}, "17\n"},
                                           TripBitsCase{{99, false}, {0.4, true}, "18\n"},
                                           TripBitsCase{{11.5, true}, {0.4, true}, "19\n"},
                                           TripBitsCase{{12, true}, {0.48, true}, "16\n"}));

// The client's own line tells the watchdog it lives again: the bit it saw
// stays in its event register.
TEST_F(StatusTest, TheWatchdogsBitIsSetWhenItSwitchesTheOutputOff) {
    supply.Watchdog().SetDelay(std::chrono::seconds(2));
    supply.Watchdog().SetEnabled(true, supply.Now());
    Settle(S::kRemote);
    // The clock counts milliseconds, so this uses up the whole two-second delay without any line
    // from the client.
    port.now += 2000;
    Report(S::kRemote);
    EXPECT_EQ(Wire(), std::vector<std::string>{"KO"});
    Report(S::kOutputOff);
    // The event still holds 1024 while the condition is already 0, because feeding this very query
    // counts as a sign of life before it is answered.
    EXPECT_EQ(Ask("STAT:QUES?;:STAT:QUES:COND?"), "1024;0\n");
}

TEST(StandardEvent, GoesByTheHundredsOfTheError) {
    // The hundreds decide: -1xx gives 32, -2xx 16, -3xx 8 and -4xx 4, while 0, no error, sets
    // nothing.
    const std::pair<int, int> cases[] = {{0, 0},     {-102, 32}, {-113, 32}, {-131, 32}, {-222, 16},
                                         {-230, 16}, {-300, 8},  {-350, 8},  {-363, 8},  {-420, 4}};
    for (const auto& [code, bit] : cases) EXPECT_EQ(StandardEvent(static_cast<ErrorCode>(code)), bit) << code;
}

}  // namespace
}  // namespace scpi
