// A tool's commands: sent between poll ticks through the keys' send path.
#include <functional>
#include <string>
#include <vector>

#include "panel_fixture.h"

namespace {

constexpr supply::Origin kTool{supply::OriginKind::Sequence};

class CommandQueue : public PanelTest {
protected:
    // Asks the session for the command of line as a tool would; its outcome
    // is logged, or then is called.
    void Queue(const std::string& line, std::function<void()> then = {}) {
        // Copies line and then, since the session calls this in a later tick, after Queue has
        // returned. The Result is not looked at, so a line that failed is logged like one that
        // went out.
        supply::Done done = [this, line, then](const Result&) {
            if (then) return then();
            sentCalls.push_back(line);
        };
        // A set line is passed on as its value alone: "SV 01.00" drops three characters and types
        // "01.00". Other lines must equal a key's whole line.
        if (line.starts_with("SV "))
            return session.SetTyped(setpoint::Kind::OutputVoltage, line.substr(3), kTool, done);
        for (const supply::KeySpec& key : supply::kKeys)
            if (line == key.line) return session.Press(key.key, kTool, done);
        FAIL() << "no command sends " << line;
    }
    std::vector<std::string> sentCalls;
};

TEST_F(CommandQueue, OneLineATickAfterTheTicksQueryInOrder) {
    Queue("SV 01.00");
    Queue("KO");
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\nSV 01.00\r\n");
    EXPECT_EQ(sentCalls, std::vector<std::string>{"SV 01.00"});
    Tick();
    EXPECT_EQ(port.TakeSent(), "A\r\nKO\r\n");
    Tick();
    EXPECT_EQ(port.TakeSent(), "W\r\n");
    EXPECT_EQ(sentCalls, (std::vector<std::string>{"SV 01.00", "KO"}));
}

TEST_F(CommandQueue, TheDecodingTickSendsALineToo) {
    // Nine ticks send the cycle's queries, so the next one has none of its own and KO stands alone
    // in what was sent.
    Tick(kTicksPerCycle - 1);
    port.TakeSent();
    Queue("KO");
    Tick();
    EXPECT_EQ(port.TakeSent(), "KO\r\n");
    EXPECT_EQ(sentCalls.size(), 1u);
}

TEST_F(CommandQueue, ALineQueuedBySentGoesOutOnTheNextTick) {
    Queue("KN", [this] { Queue("KF"); });
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\nKN\r\n");
    Tick();
    EXPECT_EQ(port.TakeSent(), "A\r\nKF\r\n");
    // KN was given its own callback in place of the log, so KF is the one entry.
    EXPECT_EQ(sentCalls, std::vector<std::string>{"KF"});
}

// The pump runs once before each byte: a scripted message after `bytesBefore`
// no-ops is a tick nested in the send of that byte.
class NestedTick : public CommandQueue, public testing::WithParamInterface<int> {};

TEST_P(NestedTick, SendsNoQueuedLineAndEachLineGoesOutOnce) {
    Queue("KO");
    Queue("KN");
    // With 0 the nested tick runs before the first byte of V; with 3 the no-ops use up V, CR and
    // LF, and it runs before the K of KO.
    for (int i = 0; i < GetParam(); ++i) tk.Script([] {});
    tk.Script([this] { Tick(); });
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\nKO\r\n");
    EXPECT_EQ(sentCalls, std::vector<std::string>{"KO"});
    Tick();
    // The query's letter is cut off: the test asks for one query and then KN, whichever query's
    // turn it is after the nested tick.
    EXPECT_EQ(port.TakeSent().substr(1), "\r\nKN\r\n");
    Tick();
    EXPECT_EQ(sentCalls, (std::vector<std::string>{"KO", "KN"}));
    EXPECT_TRUE(tk.boxes.empty());
}

// In the tick's query, in the queued line.
INSTANTIATE_TEST_SUITE_P(Send, NestedTick, testing::Values(0, 3));

TEST_F(CommandQueue, WithNoPortOpenALineFailsAsAKeysWouldAndSentIsStillCalled) {
    ClosePort(Com2);
    Queue("KO");
    Tick();
    EXPECT_EQ(sentCalls, std::vector<std::string>{"KO"});
    ASSERT_FALSE(tk.boxes.empty());
    EXPECT_EQ(tk.boxes.back().text, "TX Char Error!");
    EXPECT_EQ(port.TakeSent(), "");
}

TEST_F(CommandQueue, TicksWhileALinesBoxIsOpenSendNoOtherLine) {
    ClosePort(Com2);
    Tick();  // the failing query's one box
    // The query has used up its box here, so the one opened below belongs to KO.
    ASSERT_EQ(tk.boxes.size(), 1u);
    Queue("KO");
    Queue("KN");
    std::vector<std::string> sentWhileOpen;
    tk.whileBoxOpen = [&](const RecordedBox&) {
        Tick(2);
        // Had a nested tick sent KN, its callback would have been logged by now and the copy would
        // not be empty.
        sentWhileOpen = sentCalls;
    };
    Tick();
    EXPECT_TRUE(sentWhileOpen.empty()) << "a line's sent comes after its box";
    EXPECT_EQ(tk.boxes.size(), 2u);
    EXPECT_EQ(sentCalls, std::vector<std::string>{"KO"});
    Tick();
    EXPECT_EQ(sentCalls, (std::vector<std::string>{"KO", "KN"}));
}

TEST_F(CommandQueue, CurrentIsWhatTheDisplaysShow) {
    Answer("V12.00\r\nB 05\r\n");
    EXPECT_EQ(panel.Current()[kVoltage].text, "12.00");
    EXPECT_EQ(panel.Current()[kVoltage].text, Drawn(kIdVoltage));
    EXPECT_EQ(panel.Current()[kMarginPlus].text, Drawn(kIdMarginPlus));
    EXPECT_TRUE(panel.Current().online);
}

}  // namespace
