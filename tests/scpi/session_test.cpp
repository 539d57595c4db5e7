#include "scpi/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scpi/command_table.h"

namespace scpi {
namespace {

enum class State { kNoReading, kOffline, kRemote, kLocal, kOutputOff, kOvertemp, kNoStatus, kCurrentMissing };

Readings Make(State state) {
    Readings readings;
    const std::pair<const char*, double> shown[] = {{"12.00", 12.0}, {"0.480", 0.48}, {"005.8", 5.8}, {"15", 15.0},
                                                    {"1.50", 1.5},   {"060", 60.0},   {"000", 0.0},   {"000", 0.0}};
    for (std::size_t id = 0; id < kReadingCount; ++id) readings.values[id] = {shown[id].first, shown[id].second, true};
    readings.online = state != State::kOffline;
    decode::Status status;
    status.output = state != State::kOutputOff;
    status.remote = state != State::kLocal;
    status.overtemp = state == State::kOvertemp;
    if (state != State::kOffline && state != State::kNoStatus) readings.status = status;
    if (state == State::kCurrentMissing) readings.values[kCurrent].fromSupply = false;
    return readings;
}

// A sink that records each line and keeps its callback until told to call it.
struct FakeSink {
    std::vector<std::string> lines;
    std::vector<std::function<void()>> pending;
    bool sendAtOnce = true;

    CommandSink Sink() {
        return [this](std::string line, std::function<void()> sent) {
            lines.push_back(std::move(line));
            if (sendAtOnce) {
                sent();
            } else {
                pending.push_back(std::move(sent));
            }
        };
    }
    void SendAll() {
        auto callbacks = std::move(pending);
        pending.clear();
        for (auto& sent : callbacks) sent();
    }
};

class SessionTest : public ::testing::Test {
protected:
    void Feed(std::string_view line) { session.Feed(line); }
    std::string TakeReplies() { return std::exchange(replies, {}); }
    // Reads the queue as a client does.
    std::vector<int> Errors() {
        const std::size_t sent = sink.lines.size();
        std::vector<int> codes;
        for (;;) {
            Feed("SYST:ERR?");
            const std::string reply = TakeReplies();
            if (reply == "0,\"No error\"\n" || codes.size() > ErrorQueue::kCapacity) break;
            codes.push_back(std::stoi(reply));
        }
        EXPECT_EQ(sink.lines.size(), sent);
        return codes;
    }

    FakeSink sink;
    Instrument instrument{sink.Sink(), "1.2.3"};
    std::string replies;
    int progressed = 0;
    Session session{instrument, [this](std::string text) { replies += text; }, [this] { ++progressed; }};
};

struct Case {
    State state;
    const char* line;
    const char* reply;
    std::vector<std::string> sent;
    std::vector<int> errors;
};

class SessionCase : public SessionTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SessionCase, RepliesSendsAndQueuesErrors) {
    const Case& c = GetParam();
    if (c.state != State::kNoReading) instrument.Update(Make(c.state));
    Feed(c.line);
    EXPECT_EQ(TakeReplies(), c.reply);
    EXPECT_EQ(sink.lines, c.sent);
    EXPECT_EQ(Errors(), c.errors);
}

constexpr const char* kStale = "9.91E+37\n";
using S = State;

INSTANTIATE_TEST_SUITE_P(
    Queries, SessionCase,
    ::testing::Values(
        Case{S::kRemote, "*IDN?", "TALVEN,Remote Control Tester,0,1.2.3\n", {}, {}},
        Case{S::kNoReading, "*IDN?", "TALVEN,Remote Control Tester,0,1.2.3\n", {}, {}},
        Case{S::kRemote, "MEAS:VOLT?", "12.00\n", {}, {}}, Case{S::kRemote, "MEAS:CURR?", "0.480\n", {}, {}},
        Case{S::kRemote, "MEAS:POW?", "5.8\n", {}, {}},
        Case{S::kRemote, "MEAS:VOLT?;CURR?;POW?", "12.00;0.480;5.8\n", {}, {}},
        Case{S::kRemote, "VOLT?", "12.00\n", {}, {}}, Case{S::kRemote, "VOLT:LIM?", "15\n", {}, {}},
        Case{S::kRemote, "CURR?", "1.50\n", {}, {}}, Case{S::kRemote, "POW?", "60\n", {}, {}},
        Case{S::kRemote, "OUTP?", "1\n", {}, {}}, Case{S::kOutputOff, "OUTP?", "0\n", {}, {}},
        Case{S::kRemote, "STAT:QUES:COND?", "0\n", {}, {}}, Case{S::kOvertemp, "STAT:QUES:COND?", "16\n", {}, {}},
        Case{S::kNoReading, "SYST:VERS?", "1999.0\n", {}, {}}, Case{S::kLocal, "MEAS:VOLT?", "12.00\n", {}, {}},
        Case{S::kNoReading, "MEAS:VOLT?", kStale, {}, {-230}}, Case{S::kOffline, "MEAS:VOLT?", kStale, {}, {-230}},
        Case{S::kOffline, "OUTP?", kStale, {}, {-230}}, Case{S::kNoStatus, "STAT:QUES:COND?", kStale, {}, {-230}},
        Case{S::kCurrentMissing, "MEAS:CURR?;VOLT?", "9.91E+37;12.00\n", {}, {-230}},
        Case{S::kOffline, "VOLT?;*IDN?", "9.91E+37;TALVEN,Remote Control Tester,0,1.2.3\n", {}, {-230}},
        Case{S::kRemote, "FOO?;*IDN?", "", {}, {-113}}, Case{S::kRemote, "MEAS:VOLT?;FOO?", "12.00\n", {}, {-113}}));

// The local rule is for settings: each query of a setting still answers.
INSTANTIATE_TEST_SUITE_P(QueriesInLocal, SessionCase,
                         ::testing::Values(Case{S::kLocal, "VOLT?", "12.00\n", {}, {}},
                                           Case{S::kLocal, "VOLT:LIM?", "15\n", {}, {}},
                                           Case{S::kLocal, "CURR?", "1.50\n", {}, {}},
                                           Case{S::kLocal, "POW?", "60\n", {}, {}},
                                           Case{S::kLocal, "OUTP?", "1\n", {}, {}},
                                           Case{S::kLocal, "VOLT?;:MEAS:VOLT?", "12.00;12.00\n", {}, {}},
                                           Case{S::kLocal, "SOUR:VOLT:LEV:IMM:AMPL?", "12.00\n", {}, {}}));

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
        Case{S::kRemote, "VOLT 5;VOLT?", "12.00\n", {"SV 05.00"}, {}}));

TEST_F(SessionTest, ErrorQueueOverflowsAndClears) {
    for (int i = 0; i < 20; ++i) Feed("FOO");
    std::vector<int> expected(15, -113);
    expected.push_back(-350);
    EXPECT_EQ(Errors(), expected);
    Feed("FOO;");
    Feed("*CLS");
    EXPECT_EQ(Errors(), std::vector<int>{});
}

TEST_F(SessionTest, OperationCompleteWaitsForEarlierSends) {
    instrument.Update(Make(State::kRemote));
    sink.sendAtOnce = false;
    Feed("MEAS:VOLT?;:VOLT 5;*OPC?;:MEAS:CURR?");
    Feed("*IDN?");
    EXPECT_EQ(TakeReplies(), "");
    EXPECT_EQ(session.Waiting(), 4u);  // one send out, three commands behind it
    sink.SendAll();
    EXPECT_EQ(TakeReplies(), "12.00;1;0.480\nTALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(session.Waiting(), 0u);
    EXPECT_EQ(progressed, 1);
}

TEST_F(SessionTest, OperationCompleteAnswersAtOnceWithNothingOutstanding) {
    sink.sendAtOnce = false;
    Feed("*OPC?");
    EXPECT_EQ(TakeReplies(), "1\n");
}

TEST_F(SessionTest, WaitHoldsLaterCommandsBack) {
    instrument.Update(Make(State::kRemote));
    sink.sendAtOnce = false;
    Feed("VOLT 5");
    Feed("*WAI;VOLT 6");
    EXPECT_EQ(sink.lines, std::vector<std::string>{"SV 05.00"});
    sink.SendAll();
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"SV 05.00", "SV 06.00"}));
}

TEST_F(SessionTest, CountsSendsNotYetGoneOutAsWaiting) {
    instrument.Update(Make(State::kRemote));
    sink.sendAtOnce = false;
    for (std::size_t i = 0; i < Session::kMaxWaiting; ++i) Feed("VOLT 5");
    EXPECT_EQ(session.Waiting(), Session::kMaxWaiting);
    sink.SendAll();
    EXPECT_EQ(session.Waiting(), 0u);
}

TEST_F(SessionTest, ASendThatGoesOutAfterTheSessionIsHarmless) {
    FakeSink later;
    later.sendAtOnce = false;
    Instrument other{later.Sink(), "1"};
    {
        Session gone{other, [](std::string) {}};
        gone.Feed("VOLT 5;*OPC?");
    }
    later.SendAll();
    EXPECT_EQ(later.lines.size(), 1u);
}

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
