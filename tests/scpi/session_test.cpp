/*
 * Tests a Session from the line fed in to the reply text, the commands on the supply's wire and
 * the client's error queue. Most cases are table rows run by SessionCase::Check, and two fixtures
 * derived from it run rows with the lock held by another client or by this one. A setting is only
 * queued when it is fed, so a test must let the supply's cycle run, with Flush, Serve or Tick,
 * before it looks at the wire. The tests with bodies of their own cover what a row cannot show,
 * such as order in time and clients that leave.
 */
#include "scpi/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scpi/client_fixture.h"
#include "scpi/command_table.h"

namespace scpi {
namespace {

using scpi_test::kOnRemote;
using scpi_test::ReplyOf;
using scpi_test::SessionTest;
using scpi_test::State;

// One row: the state the supply reports first, the line, the exact reply, then the wire commands
// and the error numbers, both in order. Rows that leave out maxima run with the default, where MAX
// is 99 V, 10 A and 300 W.
struct Case {
    State state;
    const char* line;
    const char* reply;
    std::vector<std::string> sent;
    std::vector<int> errors;
    safety::Maxima maxima = {};
};

// SessionTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class SessionCase : public SessionTest, public ::testing::WithParamInterface<Case> {
protected:
    // Shared with the derived fixtures, whose SetUp has settled the lock before this runs. Maxima
    // and state must be in place before Feed, as the line is judged against them, and Flush must
    // come before the wire is read, as it lets queued settings go out.
    void Check() {
        const Case& c = GetParam();
        supply.SetMaxima(c.maxima);
        Report(c.state);
        Feed(c.line);
        Flush();
        EXPECT_EQ(TakeReplies(), c.reply);
        EXPECT_EQ(Wire(), c.sent);
        EXPECT_EQ(Errors(), c.errors);
    }
};

TEST_P(SessionCase, RepliesSendsAndQueuesErrors) { Check(); }

// Another client holds the lock.
class LockedOutCase : public SessionCase {
protected:
    // Takes the lock for a second client before Check feeds the line. A fatal failure in SetUp
    // makes gtest skip the test body, so a row does not run without the lock it is about.
    void SetUp() override { ASSERT_TRUE(instrument.Clients().RequestLock(Join("10.0.0.9:7000"))); }
};

// Each refused setting queues -221 and lets the rest of the line run: VOLT 5;CURR?;POW 60;OUTP?
// answers 1.50;1 with two errors and nothing on the wire. Settings kept in the program, such as
// the watchdog and the slew, are refused in the same way.
TEST_P(LockedOutCase, RefusesSettingsAndAnswersQueries) { Check(); }

// The client holds the lock itself.
class HolderCase : public SessionCase {
protected:
    void SetUp() override {
        // Asking through the session's own command ties the lock to this client. The reply is
        // taken here so that Check sees only the row's.
        Feed("SYST:LOCK:REQ?");
        ASSERT_EQ(TakeReplies(), "1\n");
    }
};

TEST_P(HolderCase, KeepsControlOfTheSupply) { Check(); }

// SCPI's number for not-a-number, given where there is no valid value; in these rows -230 goes on
// the queue with it.
constexpr const char* kStale = "9.91E+37\n";
using S = State;

// A stale answer keeps its place in the reply and lets the next query run, so VOLT?;*IDN? while
// offline gives both, with one -230. An unknown header ends the line instead: MEAS:VOLT?;FOO?
// gives just 12.00. VOLT? is stale even in remote because no level has been set yet, and the
// measured 12.00 does not stand in for it.
INSTANTIATE_TEST_SUITE_P(
    Queries, SessionCase,
    ::testing::Values(
        Case{S::kRemote, "*IDN?", "TALVEN,Remote Control Tester,0,1.2.3\n", {}, {}},
        Case{S::kNoReading, "*IDN?", "TALVEN,Remote Control Tester,0,1.2.3\n", {}, {}},
        Case{S::kRemote, "MEAS:VOLT?", "12.00\n", {}, {}}, Case{S::kRemote, "MEAS:CURR?", "0.480\n", {}, {}},
        Case{S::kRemote, "MEAS:POW?", "5.8\n", {}, {}},
        Case{S::kRemote, "MEAS:VOLT?;CURR?;POW?", "12.00;0.480;5.8\n", {}, {}},
        Case{S::kRemote, "VOLT?", kStale, {}, {-230}}, Case{S::kRemote, "VOLT:LIM?", "15\n", {}, {}},
        Case{S::kRemote, "CURR?", "1.50\n", {}, {}}, Case{S::kRemote, "POW?", "60\n", {}, {}},
        Case{S::kRemote, "OUTP?", "1\n", {}, {}}, Case{S::kOutputOff, "OUTP?", "0\n", {}, {}},
        Case{S::kRemote, "STAT:QUES:COND?", "0\n", {}, {}}, Case{S::kOvertemp, "STAT:QUES:COND?", "16\n", {}, {}},
        Case{S::kNoReading, "SYST:VERS?", "1999.0\n", {}, {}}, Case{S::kLocal, "MEAS:VOLT?", "12.00\n", {}, {}},
        Case{S::kNoReading, "MEAS:VOLT?", kStale, {}, {-230}}, Case{S::kOffline, "MEAS:VOLT?", kStale, {}, {-230}},
        Case{S::kOffline, "OUTP?", kStale, {}, {-230}}, Case{S::kNoStatus, "STAT:QUES:COND?", "0\n", {}, {}},
        Case{S::kCurrentMissing, "MEAS:CURR?;VOLT?", "9.91E+37;12.00\n", {}, {-230}},
        Case{S::kOffline, "VOLT?;*IDN?", "9.91E+37;TALVEN,Remote Control Tester,0,1.2.3\n", {}, {-230}},
        Case{S::kRemote, "FOO?;*IDN?", "", {}, {-113}}, Case{S::kRemote, "MEAS:VOLT?;FOO?", "12.00\n", {}, {-113}}));

// The local rule is for settings: each query of a setting still answers.
// Answered, never refused as settings are; no level has been set here, so
// VOLT? answers stale.
INSTANTIATE_TEST_SUITE_P(QueriesInLocal, SessionCase,
                         ::testing::Values(Case{S::kLocal, "VOLT?", kStale, {}, {-230}},
                                           Case{S::kLocal, "VOLT:LIM?", "15\n", {}, {}},
                                           Case{S::kLocal, "CURR?", "1.50\n", {}, {}},
                                           Case{S::kLocal, "POW?", "60\n", {}, {}},
                                           Case{S::kLocal, "OUTP?", "1\n", {}, {}},
                                           Case{S::kLocal, "VOLT?;:MEAS:VOLT?", "9.91E+37;12.00\n", {}, {-230}},
                                           Case{S::kLocal, "SOUR:VOLT:LEV:IMM:AMPL?", kStale, {}, {-230}}));

// Values are rounded to the wire's step before the range check: VOLT 12.346 goes out as 12.35, and
// VOLT:LIM takes whole volts, so 99.4 is sent as 99 while 99.5 would become 100 and gives -222.
// The output key is sent only when the known state differs from the one asked for, so OUTP ON
// without a reading gives -230, though VOLT 5 still goes out. A value out of range drops only its
// own command, so CURR 1 after VOLT 150 is sent; an unknown header stops the rest.
INSTANTIATE_TEST_SUITE_P(
    Settings, SessionCase,
    ::testing::Values(
        Case{S::kRemote, "VOLT 12.5", "", {"SV 12.50"}, {}}, Case{S::kRemote, "VOLT 5", "", {"SV 05.00"}, {}},
        Case{S::kRemote, "VOLT 12.346", "", {"SV 12.35"}, {}}, Case{S::kRemote, "VOLT 99", "", {"SV 99.00"}, {}},
        Case{S::kRemote, "VOLT MAX", "", {"SV 99.00"}, {}}, Case{S::kRemote, "VOLT MIN", "", {"SV 00.00"}, {}},
        Case{S::kRemote, "VOLT 99.01", "", {}, {-222}}, Case{S::kRemote, "VOLT -0.01", "", {}, {-222}},
        Case{S::kRemote, "VOLT 1e999", "", {}, {-222}}, Case{S::kRemote, "VOLT:LIM 15.6", "", {"SU 16"}, {}},
        Case{S::kRemote, "VOLT:LIM 5", "", {"SU 05"}, {}}, Case{S::kRemote, "VOLT:LIM 99.4", "", {"SU 99"}, {}},
        Case{S::kRemote, "VOLT:LIM 99.5", "", {}, {-222}}, Case{S::kRemote, "CURR 1.5", "", {"SI 1.50"}, {}},
        Case{S::kRemote, "CURR 10", "", {"SI 10.00"}, {}}, Case{S::kRemote, "CURR MAX", "", {"SI 10.00"}, {}},
        Case{S::kRemote, "CURR 10.01", "", {}, {-222}}, Case{S::kRemote, "POW 60", "", {"SP 060"}, {}},
        Case{S::kRemote, "POW 299.6", "", {"SP 300"}, {}}, Case{S::kRemote, "POW MAX", "", {"SP 300"}, {}},
        Case{S::kRemote, "POW 301", "", {}, {-222}}, Case{S::kRemote, "OUTP ON", "", {}, {}},
        Case{S::kRemote, "OUTP OFF", "", {"KO"}, {}}, Case{S::kOutputOff, "OUTP ON", "", {"KO"}, {}},
        Case{S::kOutputOff, "OUTP 0", "", {}, {}}, Case{S::kRemote, "*RST", "", {"KO"}, {}},
        Case{S::kOutputOff, "*RST", "", {}, {}}, Case{S::kRemote, "*SAV", "", {"EEP"}, {}},
        Case{S::kRemote, "SYST:REM", "", {}, {}}, Case{S::kRemote, "SYST:LOC", "", {"KRD"}, {}},
        Case{S::kLocal, "SYST:REM", "", {"KRE"}, {}}, Case{S::kLocal, "SYST:LOC", "", {}, {}},
        Case{S::kNoReading, "SYST:REM", "", {"KRE"}, {}}, Case{S::kOffline, "SYST:LOC", "", {"KRD"}, {}},
        Case{S::kLocal, "VOLT 5", "", {}, {-221}}, Case{S::kLocal, "OUTP OFF", "", {}, {-221}},
        Case{S::kLocal, "*SAV", "", {}, {-221}}, Case{S::kLocal, "*RST", "", {}, {-221}},
        Case{S::kNoReading, "VOLT 5", "", {"SV 05.00"}, {}}, Case{S::kNoReading, "OUTP ON", "", {}, {-230}},
        Case{S::kOffline, "*RST", "", {}, {-230}}, Case{S::kRemote, "VOLT 5;FOO;CURR 1", "", {"SV 05.00"}, {-113}},
        Case{S::kRemote, "VOLT 150;CURR 1", "", {"SI 1.00"}, {-222}},
        Case{S::kRemote, "VOLT 5;VOLT?", "5.00\n", {"SV 05.00"}, {}}));

// Maxima for voltage, current and power. The voltage limit shares the first and is rounded to
// whole volts before the check, so 12.4 is sent as 12 while 12.5 becomes 13 and is refused. The
// last row has a maximum between two steps: MAX for 12.345 goes out as 12.34, since 12.35 would
// pass it.
constexpr safety::Maxima kBench{12.0, 2.0, 100.0};

// MAX is the bench's maximum; a value past it is out of range, as one past
// the supply's own.
INSTANTIATE_TEST_SUITE_P(
    BenchMaxima, SessionCase,
    ::testing::Values(
        Case{S::kRemote, "VOLT 12", "", {"SV 12.00"}, {}, kBench},
        Case{S::kRemote, "VOLT 12.01", "", {}, {-222}, kBench},
        Case{S::kRemote, "VOLT MAX", "", {"SV 12.00"}, {}, kBench},
        Case{S::kRemote, "VOLT:LIM 12.4", "", {"SU 12"}, {}, kBench},
        Case{S::kRemote, "VOLT:LIM 12.5", "", {}, {-222}, kBench},
        Case{S::kRemote, "VOLT:LIM MAX", "", {"SU 12"}, {}, kBench},
        Case{S::kRemote, "CURR 2.5", "", {}, {-222}, kBench}, Case{S::kRemote, "CURR MAX", "", {"SI 2.00"}, {}, kBench},
        Case{S::kRemote, "POW 100.4", "", {"SP 100"}, {}, kBench}, Case{S::kRemote, "POW 101", "", {}, {-222}, kBench},
        Case{S::kRemote, "POW MAX", "", {"SP 100"}, {}, kBench},
        Case{S::kRemote, "VOLT 15;CURR 1", "", {"SI 1.00"}, {-222}, kBench},
        Case{S::kRemote, "VOLT MAX", "", {"SV 12.34"}, {}, safety::Maxima{12.345, std::nullopt, std::nullopt}}));

// The slew is the program's own: it answers as set, whatever the supply reports.
INSTANTIATE_TEST_SUITE_P(Slew, SessionCase,
                         ::testing::Values(Case{S::kNoReading, "VOLT:SLEW?", "9.9E+37\n", {}, {}},
                                           Case{S::kRemote, "VOLT:SLEW 2.5;SLEW?", "2.5\n", {}, {}},
                                           Case{S::kLocal, "SOUR:VOLT:SLEW MIN;SLEW?", "0.01\n", {}, {}},
                                           Case{S::kRemote, "VOLT:SLEW MAX;SLEW?", "1000\n", {}, {}},
                                           Case{S::kRemote, "VOLT:SLEW 2;SLEW INF;SLEW?", "9.9E+37\n", {}, {}},
                                           Case{S::kRemote, "VOLT:SLEW 2;SLEW 9.9E37;SLEW?", "9.9E+37\n", {}, {}},
                                           Case{S::kRemote, "VOLT:SLEW 0;SLEW?", "9.9E+37\n", {}, {-222}},
                                           Case{S::kRemote, "VOLT:SLEW 1001", "", {}, {-222}},
                                           Case{S::kRemote, "VOLT:SLEW -1", "", {}, {-222}},
                                           Case{S::kRemote, "VOLT INF", "", {}, {-222}},
                                           Case{S::kRemote, "VOLT:SLEW", "", {}, {-109}}));

// These levels are kept in the program, so they work without a reading and send nothing. PROT:STAT
// after CURR:PROT means CURR:PROT:STAT and leaves the level one node deeper, so the queries return
// to the root with a colon. Setting a level does not switch the protection on: after VOLT:PROT:LEV
// 20 the state still reads 0.
INSTANTIATE_TEST_SUITE_P(
    Protection, SessionCase,
    ::testing::Values(Case{S::kNoReading, "CURR:PROT 0.5;PROT:STAT ON;:CURR:PROT?;PROT:STAT?", "0.5;1\n", {}, {}},
                      Case{S::kNoReading, "VOLT:PROT:LEV 20;:VOLT:PROT?;PROT:STAT?", "20;0\n", {}, {}},
                      Case{S::kNoReading, "SOUR:VOLT:PROT MAX;PROT?", "99\n", {}, {}},
                      Case{S::kNoReading, "CURR:PROT MIN;PROT?", "0\n", {}, {}},
                      Case{S::kNoReading, "CURR:PROT 10.5", "", {}, {-222}},
                      Case{S::kNoReading, "VOLT:PROT -1", "", {}, {-222}},
                      Case{S::kRemote, "OUTP:PROT:TRIP?", "0\n", {}, {}},
                      Case{S::kRemote, "OUTP:PROT:CLE;TRIP?", "0\n", {}, {}}));

// A current above the level read: the output goes off and stays off for
// everyone until the trip is cleared.
TEST_F(SessionTest, ATripRefusesTheOutputWithASettingsConflictUntilCleared) {
    // The remote state reads 0.480 A, above the 0.4 set here, so the report below trips the
    // protection and one output key goes out.
    Feed("CURR:PROT 0.4;PROT:STAT ON");
    Report(State::kRemote);
    Flush(ReplyOf(State::kOutputOff));
    EXPECT_EQ(Wire(), std::vector<std::string>{"KO"});
    Feed("OUTP:PROT:TRIP?;:STAT:QUES:COND?;:OUTP ON");
    Flush(ReplyOf(State::kOutputOff));
    // 1 is the trip and 2 its bit in the questionable condition. The OUTP ON on the same line is
    // refused and sends nothing, as the last wire check confirms.
    EXPECT_EQ(TakeReplies(), "1;2\n");
    Feed("SYST:ERR?");
    EXPECT_EQ(TakeReplies(), "-221,\"Settings conflict; the output protection has tripped\"\n");
    Feed("OUTP:PROT:CLE;:OUTP ON;:OUTP:PROT:TRIP?");
    Flush(ReplyOf(State::kOutputOff));
    EXPECT_EQ(TakeReplies(), "0\n");
    // Wire() gathers all that was sent since the test began: the first key is the trip's, the
    // second that of OUTP ON after the clear.
    EXPECT_EQ(Wire(), (std::vector<std::string>{"KO", "KO"}));
}

// The watchdog starts switched off with a delay of 10. The delay may be 1 to 3600, so 0.4 and 3601
// are refused, and WDOG with or without STAT is the same setting.
INSTANTIATE_TEST_SUITE_P(Watchdog, SessionCase,
                         ::testing::Values(Case{S::kNoReading, "OUTP:PROT:WDOG?;WDOG:DEL?", "0;10\n", {}, {}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG ON;WDOG?", "1\n", {}, {}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG:STAT 1;STAT?", "1\n", {}, {}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG:DEL 2;DEL?", "2\n", {}, {}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG:DEL MAX;DEL?", "3600\n", {}, {}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG:DEL MIN;DEL?", "1\n", {}, {}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG:DEL 0.4", "", {}, {-222}},
                                           Case{S::kNoReading, "OUTP:PROT:WDOG:DEL 3601", "", {}, {-222}}));

// Every line of a client tells the watchdog it lives; while another holds the
// lock, only the holder's do.
TEST_F(SessionTest, TheWatchdogIsFedByTheClientsLinesOrOnlyByTheLockHolders) {
    supply.Watchdog().SetDelay(std::chrono::seconds(2));
    supply.Watchdog().SetEnabled(true, supply.Now());
    Report(State::kRemote);
    // Moves the clock on by ms and then asks whether the watchdog is due, so the silences of
    // successive calls add up unless a line counts between them.
    const auto silentFor = [this](std::uint32_t ms) {
        port.now += ms;
        return supply.Watchdog().Due(true, supply.Now());
    };
    Feed("*IDN?");
    EXPECT_FALSE(silentFor(1500));
    Feed("MEAS:VOLT?");
    // 3000 ms after the first line but 1500 ms after the second, so the second must have restarted
    // the 2 s delay.
    EXPECT_FALSE(silentFor(1500));
    const supply::Origin holder = Join();
    ASSERT_TRUE(instrument.Clients().RequestLock(holder));
    Feed("MEAS:VOLT?");
    // This client's last line does not count, as another holds the lock. The last one that did is
    // 1500 + 1000 ms back, past the 2 s.
    EXPECT_TRUE(silentFor(1000));
    TakeReplies();
    Feed("STAT:QUES:COND?");
    EXPECT_EQ(TakeReplies(), "1024\n");
}

// The controller gone, a client that only watches does not keep the output on.
TEST_F(SessionTest, ALockHolderThatDisconnectsStartsTheWatchdogsDelayAtOnce) {
    supply.Watchdog().SetDelay(std::chrono::seconds(2));
    supply.Watchdog().SetEnabled(true, supply.Now());
    Report(State::kRemote);
    const supply::Origin holderOrigin = Join();
    auto holder = std::make_unique<Session>(instrument, holderOrigin, [](std::string) {});
    ASSERT_TRUE(instrument.Clients().RequestLock(holderOrigin));
    holder->Feed("*IDN?");
    port.now += 1500;
    holder.reset();
    instrument.Clients().Leave(holderOrigin);
    port.now += 1000;
    Feed("MEAS:VOLT?");
    // 2500 ms after the holder's last line and still not due: the delay began anew when the holder
    // left, 1000 ms ago.
    EXPECT_FALSE(supply.Watchdog().Due(true, supply.Now()));
    port.now += 1000;
    // Now 2000 ms after the holder left. The watcher's line is only 1000 ms back, so it did not
    // restart the delay.
    EXPECT_TRUE(supply.Watchdog().Due(true, supply.Now()));
    // A client that takes the lock is the controller again.
    TakeReplies();
    Feed("SYST:LOCK:REQ?");
    ASSERT_EQ(TakeReplies(), "1\n");
    Feed("MEAS:VOLT?");
    port.now += 1500;
    // The new holder's lines feed the watchdog again, so 1500 ms after the last one the 2 s have
    // not run out.
    EXPECT_FALSE(supply.Watchdog().Due(true, supply.Now()));
}

// Units, the bounds' keywords, every optional node and APPLy, as they reach
// the wire.
INSTANTIATE_TEST_SUITE_P(
    Forms, SessionCase,
    ::testing::Values(
        Case{S::kRemote, "VOLT 5 V", "", {"SV 05.00"}, {}}, Case{S::kRemote, "VOLT 500 mV", "", {"SV 00.50"}, {}},
        Case{S::kRemote, "VOLT 12.5V;VOLT?", "12.50\n", {"SV 12.50"}, {}},
        Case{S::kRemote, "CURR 500mA", "", {"SI 0.50"}, {}}, Case{S::kRemote, "CURR 1.5 A", "", {"SI 1.50"}, {}},
        Case{S::kRemote, "POW 60 W", "", {"SP 060"}, {}}, Case{S::kRemote, "VOLT:LIM 15V", "", {"SU 15"}, {}},
        Case{S::kRemote, "VOLT 5 A", "", {}, {-131}}, Case{S::kRemote, "CURR 1 W;VOLT 2", "", {}, {-131}},
        Case{S::kRemote, "VOLT 99010 mV", "", {}, {-222}}, Case{S::kRemote, "CURR 10010 mA", "", {}, {-222}},
        Case{S::kRemote, "VOLT DEF", "", {"SV 00.00"}, {}}, Case{S::kRemote, "CURR DEF", "", {"SI 10.00"}, {}},
        Case{S::kRemote, "VOLT:LIM DEF", "", {"SU 99"}, {}}, Case{S::kRemote, "POW DEF", "", {"SP 300"}, {}},
        Case{S::kRemote, "VOLT? MAX", "99.00\n", {}, {}}, Case{S::kRemote, "VOLT? MIN", "0.00\n", {}, {}},
        Case{S::kRemote, "VOLT:LIM? MAX", "99\n", {}, {}}, Case{S::kRemote, "CURR? MAX", "10.00\n", {}, {}},
        Case{S::kRemote, "CURR? MIN", "0.00\n", {}, {}}, Case{S::kRemote, "POW? MAX", "300\n", {}, {}},
        Case{S::kOffline, "VOLT? MAX", "99.00\n", {}, {}},
        Case{S::kRemote, "SOUR:CURR:LEV:IMM:AMPL 2.5", "", {"SI 2.50"}, {}},
        Case{S::kRemote, "SOUR:CURR:LEV:IMM:AMPL?", "1.50\n", {}, {}},
        Case{S::kRemote, "POW:LEV:IMM:AMPL?", "60\n", {}, {}}, Case{S::kRemote, "VOLT:LIM:AMPL?", "15\n", {}, {}},
        Case{S::kRemote, "APPL 5,0.5", "", {"SV 05.00", "SI 0.50"}, {}},
        Case{S::kRemote, "APPL 5", "", {"SV 05.00"}, {}},
        Case{S::kRemote, "APPLY 5 V, 500 mA", "", {"SV 05.00", "SI 0.50"}, {}},
        Case{S::kRemote, "APPL MAX,MIN", "", {"SV 99.00", "SI 0.00"}, {}},
        Case{S::kRemote, "APPL 150,1", "", {}, {-222}}, Case{S::kRemote, "APPL 5,11", "", {}, {-222}},
        Case{S::kLocal, "APPL 5,1", "", {}, {-221}},
        Case{S::kRemote, "VOLT 5;APPL?", "\"5.00,1.50\"\n", {"SV 05.00"}, {}},
        Case{S::kRemote, "APPL?", "\"9.91E+37,1.50\"\n", {}, {-230}},
        Case{S::kOffline, "VOLT 5;APPL?", "\"5.00,9.91E+37\"\n", {"SV 05.00"}, {-230}},
        Case{S::kRemote, "VOLT\r5;\x01:CURR\t2", "", {"SV 05.00", "SI 2.00"}, {}}));

// The error queue read whole or counted, and SYST:REM/LOC as ever.
INSTANTIATE_TEST_SUITE_P(
    ErrorQueue, SessionCase,
    ::testing::Values(Case{S::kRemote, "SYST:ERR:COUN?", "0\n", {}, {}}, Case{S::kRemote, "FOO;", "", {}, {-113}},
                      Case{S::kRemote, "VOLT 200;:SYST:ERR:COUN?", "1\n", {}, {-222}},
                      Case{S::kRemote, "VOLT 200;CURR 20;:SYST:ERR:COUN?", "2\n", {}, {-222, -222}},
                      Case{S::kRemote, "SYST:ERR:ALL?", "0,\"No error\"\n", {}, {}},
                      Case{S::kRemote, "VOLT 200;:SYST:ERR:ALL?;COUN?", "-222,\"Data out of range\";0\n", {}, {}},
                      Case{S::kRemote,
                           "VOLT 200;CURR 20;:SYST:ERR:ALL?",
                           "-222,\"Data out of range\",-222,\"Data out of range\"\n",
                           {},
                           {}}));

// Whatever would change the supply, switching it between remote and local
// included; the client's own error queue and the lock's queries are its own.
INSTANTIATE_TEST_SUITE_P(
    Lock, LockedOutCase,
    ::testing::Values(
        Case{S::kRemote, "VOLT 5", "", {}, {-221}}, Case{S::kRemote, "VOLT:LIM 5", "", {}, {-221}},
        Case{S::kRemote, "CURR 1.5", "", {}, {-221}}, Case{S::kRemote, "POW 60", "", {}, {-221}},
        Case{S::kRemote, "OUTP OFF", "", {}, {-221}}, Case{S::kOutputOff, "OUTP ON", "", {}, {-221}},
        Case{S::kRemote, "*RST", "", {}, {-221}}, Case{S::kRemote, "*SAV", "", {}, {-221}},
        Case{S::kRemote, "SYST:LOC", "", {}, {-221}}, Case{S::kLocal, "SYST:REM", "", {}, {-221}},
        Case{S::kNoReading, "VOLT 5", "", {}, {-221}}, Case{S::kLocal, "VOLT 5", "", {}, {-221}},
        Case{S::kRemote, "VOLT 5;CURR?;POW 60;OUTP?", "1.50;1\n", {}, {-221, -221}},
        Case{S::kRemote, "MEAS:VOLT?;:VOLT:LIM?;*IDN?", "12.00;15;TALVEN,Remote Control Tester,0,1.2.3\n", {}, {}},
        Case{S::kRemote, "VOLT 5;*CLS", "", {}, {}}, Case{S::kRemote, "*OPC?;*WAI", "1\n", {}, {}},
        Case{S::kRemote, "SYST:LOCK:REQ?", "0\n", {}, {}},
        Case{S::kRemote, "SYST:LOCK:REL;:SYST:LOCK:OWN?", "SOCKET 10.0.0.9:7000\n", {}, {}},
        Case{S::kRemote, "SYST:LOCK:REL;:VOLT 5", "", {}, {-221}},
        // The bench's own rules are settings too.
        Case{S::kRemote, "OUTP:PROT:WDOG ON;WDOG?", "0\n", {}, {-221}},
        Case{S::kRemote, "OUTP:PROT:WDOG:DEL 60;DEL?", "10\n", {}, {-221}},
        Case{S::kRemote, "CURR:PROT 0.1;PROT:STAT ON;:CURR:PROT?;PROT:STAT?", "10;0\n", {}, {-221, -221}},
        Case{S::kRemote, "VOLT:SLEW 1;SLEW?", "9.9E+37\n", {}, {-221}},
        Case{S::kRemote, "OUTP:PROT:CLE;TRIP?", "0\n", {}, {-221}}));

// A holder may ask for the lock again and still gets 1. The -221 in the last row comes from the
// supply being in local, a rule that holding the lock does not lift.
INSTANTIATE_TEST_SUITE_P(Lock, HolderCase,
                         ::testing::Values(Case{S::kRemote, "VOLT 5", "", {"SV 05.00"}, {}},
                                           Case{S::kRemote, "SYST:LOC", "", {"KRD"}, {}},
                                           Case{S::kRemote, "SYST:LOCK:REQ?;OWN?", "1;SOCKET 127.0.0.1:5025\n", {}, {}},
                                           Case{S::kRemote, "SYST:LOCK:REL;OWN?", "NONE\n", {}, {}},
                                           // The supply's own refusal stays what it was.
                                           Case{S::kLocal, "VOLT 5", "", {}, {-221}}));

TEST_F(SessionTest, ErrorQueueOverflowsAndClears) {
    for (int i = 0; i < 20; ++i) Feed("FOO");
    // Of the 20 errors the first 15 stay, the sixteenth place becomes -350, the mark of an
    // overflow, and the other errors are lost.
    std::vector<int> expected(15, -113);
    expected.push_back(-350);
    EXPECT_EQ(Errors(), expected);
    Feed("FOO;");
    Feed("*CLS");
    EXPECT_EQ(Errors(), std::vector<int>{});
}

TEST_F(SessionTest, OperationCompleteWaitsForEarlierSends) {
    Report(State::kRemote);
    // *OPC? must wait for VOLT 5, and what comes behind it waits too, the second line included, so
    // that answers keep the order of the commands. The voltage read first is held back as well,
    // since a line's answers leave as one reply.
    Feed("MEAS:VOLT?;:VOLT 5;*OPC?;:MEAS:CURR?");
    Feed("*IDN?");
    EXPECT_EQ(TakeReplies(), "");
    EXPECT_EQ(session.Waiting(), 4u);  // one send out, three commands behind it
    Flush(kOnRemote);
    EXPECT_EQ(TakeReplies(), "12.00;1;0.480\nTALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(session.Waiting(), 0u);
    EXPECT_EQ(progressed, 1);
}

TEST_F(SessionTest, OperationCompleteAnswersAtOnceWithNothingOutstanding) {
    Feed("*OPC?");
    EXPECT_EQ(TakeReplies(), "1\n");
}

TEST_F(SessionTest, WaitHoldsLaterCommandsBack) {
    Report(State::kRemote);
    Feed("VOLT 5");
    // *WAI itself gives no answer. It holds VOLT 6 back until a cycle begun after VOLT 5 went out
    // has been decoded.
    Feed("*WAI;VOLT 6");
    // Out on the first tick, in a cycle begun before it: its answer is not in yet.
    EndCycle(kOnRemote);
    EXPECT_EQ(Wire(), std::vector<std::string>{"SV 05.00"});
    Flush(kOnRemote);
    EXPECT_EQ(Wire(), (std::vector<std::string>{"SV 05.00", "SV 06.00"}));
}

TEST_F(SessionTest, CountsSendsNotYetGoneOutAsWaiting) {
    Report(State::kRemote);
    // With no *OPC? or *WAI in the lines nothing is held back by a wait, so the count can come
    // only from the settings queued for the supply.
    for (std::size_t i = 0; i < Session::kMaxWaiting; ++i) Feed("VOLT 5");
    EXPECT_EQ(session.Waiting(), Session::kMaxWaiting);
    Flush();
    EXPECT_EQ(session.Waiting(), 0u);
}

TEST_F(SessionTest, ASessionGoneTakesItsCommandsWithIt) {
    {
        Session gone{instrument, Join(), [](std::string) {}};
        gone.Feed("VOLT 5;*OPC?");
    }
    // Three full cycles give a setting left behind by the destroyed session ample time to go out.
    for (int i = 0; i < 3 * scpi_test::kTicksPerCycle; ++i) Serve(kOnRemote);
    EXPECT_EQ(Wire().size(), 0u);
}

// The output key toggles: a second client, or a second line, asking for the
// state already asked for sends nothing; asking back sends the key again.
struct ToggleCase {
    State state;
    std::vector<std::pair<int, const char*>> lines;  // client 0 or 1, the line
    std::size_t keys;
};

class ToggleCaseTest : public SessionTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleCaseTest, SendsTheKeyOnlyWhereTheExpectedOutputDiffers) {
    Report(GetParam().state);
    Session other{instrument, Join(), [](std::string) {}};
    Session* clients[] = {&session, &other};
    // The lines are all fed before the first tick, so the supply cannot have reported a change
    // yet. Each choice must rest on the state that the earlier key presses will lead to.
    for (const auto& [client, line] : GetParam().lines) clients[client]->Feed(line);
    Flush();
    Flush({}, &other);
    EXPECT_EQ(Keys(protocol::kKeyOutput).size(), GetParam().keys);
    EXPECT_EQ(Errors(), std::vector<int>{});
}

// With the output off, OUTP ON and then *RST need two presses, on and off again, although the
// reported state is off throughout. Two clients that both ask for on get one press, since a second
// would switch it off.
INSTANTIATE_TEST_SUITE_P(Keys, ToggleCaseTest,
                         ::testing::Values(ToggleCase{S::kOutputOff, {{0, "OUTP ON"}, {0, "OUTP ON"}}, 1},
                                           ToggleCase{S::kOutputOff, {{0, "OUTP ON;OUTP ON"}}, 1},
                                           ToggleCase{S::kOutputOff, {{0, "OUTP ON"}, {1, "OUTP ON"}}, 1},
                                           ToggleCase{S::kOutputOff, {{0, "OUTP ON"}, {0, "*RST"}}, 2},
                                           ToggleCase{S::kOutputOff, {{0, "OUTP ON"}, {1, "*RST"}}, 2},
                                           ToggleCase{S::kRemote, {{0, "OUTP OFF"}, {1, "OUTP 0"}}, 1},
                                           ToggleCase{S::kRemote, {{0, "*RST"}, {0, "OUTP ON"}, {1, "OUTP ON"}}, 2}));

TEST_F(SessionTest, TheRemoteKeysFollowTheExpectedState) {
    Report(State::kLocal);
    Session other{instrument, Join(), [](std::string) {}};
    Feed("SYST:REM");
    other.Feed("SYST:REM");
    Feed("SYST:LOC");
    Flush();
    // Three commands give two sends. The other client's SYST:REM asks for what is already on its
    // way, while SYST:LOC differs from that expected state, though not from the local state last
    // reported.
    EXPECT_EQ(Wire(), (std::vector<std::string>{protocol::kGoRemote, protocol::kGoLocal}));
}

// *OPC? after a setting: answered once a cycle begun after the setting went out
// has been decoded; a query after it reads the supply's answer, and a silent
// supply still gets the client its answer, with the stale error.
struct SettledCase {
    // Whether the supply answers the cycle that begins after the setting went out.
    bool answers;
    const char* measured;
    std::vector<int> errors;
};

class SettledCaseTest : public SessionTest, public ::testing::WithParamInterface<SettledCase> {};

TEST_P(SettledCaseTest, OperationCompleteAnswersOnceTheSupplyAnsweredTheSetting) {
    const SettledCase& c = GetParam();
    Report(State::kRemote);
    Feed("VOLT 3;*OPC?");
    Tick();
    ASSERT_EQ(Wire(), std::vector<std::string>{"SV 03.00"});
    // That cycle began before the setting went out: a new one begins at once,
    // and what this tick reads answers a query before the setting.
    port.Receive(kOnRemote);
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\n");
    port.Receive(c.answers ? "V03.00A0.250W000.7F100010" : "");
    // The tick that sent V was the first of the cycle, so after kTicksPerCycle - 2 more just one
    // is left, the one that decodes.
    Tick(scpi_test::kTicksPerCycle - 2);
    EXPECT_EQ(TakeReplies(), "") << "before the cycle's decode";
    Tick();
    EXPECT_EQ(TakeReplies(), "1\n");
    Feed("MEAS:VOLT?");
    EXPECT_EQ(TakeReplies(), c.measured);
    EXPECT_EQ(Errors(), c.errors);
}

// The silent supply's row still gets its 1, but with -230 on the queue, and MEAS:VOLT? gives the
// 12.00 read before the setting.
INSTANTIATE_TEST_SUITE_P(Supply, SettledCaseTest,
                         ::testing::Values(SettledCase{true, "3.00\n", {}}, SettledCase{false, "12.00\n", {-230}}));

TEST_F(SessionTest, WaitEndsWhenTheSupplyIsTakenForGone) {
    Report(State::kRemote);
    Feed("VOLT 3;*WAI;*IDN?");
    // No answer is fed in, so the supply goes offline in the end. The bound of 100 ticks makes a
    // supply that stays online fail the assertion below instead of hanging the test.
    for (int i = 0; i < 100 && supply.Current().online; ++i) Tick();
    ASSERT_FALSE(supply.Current().online);
    EXPECT_EQ(TakeReplies(), "TALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(Errors(), std::vector<int>{-230});
}

// A command that did not go out tells its client why, and only that client.
TEST_F(SessionTest, AFailedSendPutsTheReasonOnTheClientsQueue) {
    Report(State::kRemote);
    std::string theirs;
    Session other{instrument, Join(), [&theirs](std::string text) { theirs += text; }};
    ClosePort(Com2);
    Feed("VOLT 5");
    Flush();
    // The second read shows that the failure was queued once. ERR? is enough there because the
    // level is still SYST.
    Feed("SYST:ERR?;ERR?");
    EXPECT_EQ(TakeReplies(), "-300,\"Device-specific error; no port is open\";0,\"No error\"\n");
    other.Feed("SYST:ERR?");
    EXPECT_EQ(theirs, "0,\"No error\"\n") << "another client's queue";
}

TEST_F(SessionTest, AClientThatLeavesTakesItsWaitingCommandsWithIt) {
    // Covers both ways of going: Leave() with the object still alive, and its destruction.
    for (const bool destroyed : {false, true}) {
        Report(State::kOutputOff);
        // Wire() keeps growing over both rounds, so each round checks only what follows this
        // point.
        const std::size_t before = Wire().size();
        auto gone = std::make_unique<Session>(instrument, Join(), [](std::string) {});
        // Queues fifteen commands. The output is reported off, so OUTP ON would need a key press
        // and show on the wire if it survived.
        for (int i = 0; i < 5; ++i) gone->Feed("VOLT 5;OUTP ON;*OPC?");
        Feed("CURR 1");
        if (destroyed) {
            gone.reset();
        } else {
            gone->Leave();
        }
        Flush(kOnRemote);
        for (int i = 0; i < 3 * scpi_test::kTicksPerCycle; ++i) Serve(kOnRemote);
        // Only the staying client's setting may appear: dropping the other's commands must not
        // take along what this client queued after them.
        EXPECT_EQ(std::vector<std::string>(Wire().begin() + static_cast<std::ptrdiff_t>(before), Wire().end()),
                  std::vector<std::string>{"SI 1.00"})
            << (destroyed ? "destroyed" : "left");
        EXPECT_EQ(supply.Waiting(), 0u);
    }
}

TEST_F(SessionTest, ClientsAreServedInTurn) {
    Report(State::kRemote);
    Session flood{instrument, Join(), [](std::string) {}};
    std::string answered;
    Session other{instrument, Join(), [&answered](std::string text) { answered += text; }};
    constexpr int kFlood = 60;
    // The flood is fed first, so in plain order of arrival the other client's setting would come
    // 61st on the wire.
    for (int i = 0; i < kFlood; ++i) flood.Feed("VOLT 5");
    other.Feed("VOLT 6;*OPC?");
    for (int i = 0; i < 1000 && answered.empty(); ++i) Serve(kOnRemote);
    EXPECT_EQ(answered, "1\n");
    const auto& wire = Wire();
    const auto mine = std::find(wire.begin(), wire.end(), "SV 06.00");
    ASSERT_NE(mine, wire.end());
    EXPECT_LE(mine - wire.begin(), 1) << "the flood's turn, then this client's";
    // More than 30 of the flood's 60 must still wait; the u keeps both sides of the comparison
    // unsigned.
    EXPECT_GT(flood.Waiting(), kFlood / 2u) << "answered while the flood still waits";
}

// The level last set, by any client or the panel; the supply does not report it.
TEST_F(SessionTest, TheLevelQueryAnswersWhatWasLastSetFromAnySource) {
    Report(State::kRemote);
    Session other{instrument, Join(), [](std::string) {}};
    Feed("VOLT?");
    EXPECT_EQ(TakeReplies(), kStale);
    // A setting made outside any session. VOLT? must answer it at once, as no tick runs before the
    // query.
    supply.SetOutputVoltage(7.5, supply::kTypedField);
    Feed("VOLT?");
    EXPECT_EQ(TakeReplies(), "7.50\n");
    other.Feed("VOLT 4");
    Flush({}, &other);
    Feed("VOLT?");
    EXPECT_EQ(TakeReplies(), "4.00\n");
    EXPECT_EQ(Errors(), std::vector<int>{-230});
}

// The decimals must come from the text, as the number alone cannot tell 12.00 from 12.0. Leading
// zeros go, but one digit stays before the point, so 005.8 gives 5.8 and 00.00 gives 0.00, and a
// zero loses its minus sign.
TEST(PlainNumber, PrintsTheNumberWithTheDisplaysDecimals) {
    const std::pair<Reading, const char*> cases[] = {
        {{"005.8", 5.8, true}, "5.8"},   {{"12.00", 12.0, true}, "12.00"}, {{"0.480", 0.48, true}, "0.480"},
        {{"060", 60.0, true}, "60"},     {{"10.0", 10.0, true}, "10.0"},   {{"00.00", 0.0, true}, "0.00"},
        {{"-0.00", -0.0, true}, "0.00"},
    };
    for (const auto& [reading, expected] : cases) EXPECT_EQ(PlainNumber(reading), expected) << reading.text;
}

}  // namespace
}  // namespace scpi
