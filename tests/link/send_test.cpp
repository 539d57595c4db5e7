/*
 * Sends bytes and lines through a fake port and a scripted toolkit. TxString sends the text byte
 * by byte, then CR LF if asked, and returns 0, or 1 once a byte fails. Each attempt at a byte
 * follows a pump step, which can run other handlers in the middle of a send. InTXString marks the
 * send in progress so that a nested TxString cannot mix its bytes in. The tests use those pump
 * steps to refuse bytes, nest a send, swap the port or quit.
 */
#include <ostream>
#include <string>

#include "channel_fixture.h"

using namespace owl;

namespace {

class SendTest : public ChannelTest {
protected:
    void SetUp() override { OpenCom2(); }
};

struct LineCase {
    const char* name;
    const char* text;
    std::int16_t lineEnd;
    const char* bytes;
};

// GoogleTest finds this by argument type and prints the case's name in failure messages.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const LineCase kLineCases[] = {
    {"QueryWithLineEnd", "V", 1, "V\r\n"},
    {"EmptyWithLineEnd", "", 1, "\r\n"},
    {"CommandWithoutLineEnd", "KRE", 0, "KRE"},
    {"EmptyWithoutLineEnd", "", 0, ""},
};

class LineTest : public SendTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, SendsTheTextThenTheLineEnd) {
    const LineCase& c = GetParam();
    EXPECT_EQ(Com2.TxString(c.text, c.lineEnd), 0);
    EXPECT_EQ(port.TakeSent(), c.bytes);
    EXPECT_EQ(Com2.InTXString, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte at position `taken` of "KRE\r\n" fails.
class FailedByteTest : public SendTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FailedByteTest, StopsTheLineAndLetsTheNextOneGo) {
    const std::size_t taken = GetParam();
    port.clockStep = 20000;  // the third reading is past the limit
    // The pump runs before each byte's first attempt, so the refusal starts exactly at byte
    // `taken`: with 3, "KRE" is out and '\r' fails.
    toolkit.onPump = [&](int) {
        if (port.sent.size() == taken) port.refuseForever = true;
    };

    EXPECT_EQ(Com2.TxString("KRE", 1), 1);
    EXPECT_EQ(port.TakeSent(), std::string("KRE\r\n").substr(0, taken));
    EXPECT_EQ(port.errorClears.size(), 1u);
    // The mark must be cleared on failure too, or the next TxString would return 0 and send
    // nothing.
    EXPECT_EQ(Com2.InTXString, 0);

    toolkit.onPump = nullptr;
    port.refuseForever = false;
    EXPECT_EQ(Com2.TxString("V", 1), 0);
    EXPECT_EQ(port.TakeSent(), "V\r\n");
}

// The range excludes its end: positions 0 to 4, one for each byte of "KRE\r\n".
INSTANTIATE_TEST_SUITE_P(EachPosition, FailedByteTest, ::testing::Range<std::size_t>(0, 5));

TEST_F(SendTest, SendStartedDuringAnotherIsRefusedWithoutHarm) {
    std::int16_t nested = -2;
    std::int16_t markDuringNested = -2;
    std::string sentBeforeNested, sentByNested;
    port.refuseBytes = 1;
    toolkit.Script([] {});  // the first attempt's pump step
    toolkit.Script([&] {    // delivered while "V" waits on its refusal
        markDuringNested = Com2.InTXString;
        sentBeforeNested = port.sent;
        nested = Com2.TxString("A", 1);
        sentByNested = port.sent.substr(sentBeforeNested.size());
    });

    EXPECT_EQ(Com2.TxString("V", 1), 0);

    EXPECT_EQ(markDuringNested, 1);
    // A refused send also returns 0, so the result does not tell whether its bytes went out.
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(sentByNested, "");
    EXPECT_EQ(port.TakeSent(), "V\r\n");
    EXPECT_EQ(Com2.InTXString, 0);
}

TEST_F(SendTest, RefusedCallLeavesTheMarkSet) {
    Com2.InTXString = 1;
    EXPECT_EQ(Com2.TxString("V", 1), 0);
    EXPECT_EQ(port.sent, "");
    EXPECT_TRUE(port.transmitIds.empty());
    // The mark belongs to the send that set it. If a refused call cleared it, another send could
    // slip in between the outer one's bytes.
    EXPECT_EQ(Com2.InTXString, 1);
}

TEST_F(ChannelTest, NothingGoesOutWithoutAPort) {
    EXPECT_EQ(Com2.TxByte('V'), -1);
    EXPECT_EQ(Com2.TxString("V", 1), 1);
    EXPECT_EQ(Com2.InTXString, 0);
    EXPECT_TRUE(port.transmitIds.empty());
    // The missing port is noticed before any pumping, so no handler runs for a send that cannot
    // start.
    EXPECT_EQ(toolkit.pumpSteps, 0);
}

TEST_F(SendTest, OpenThatFailedLeavesSendsFailing) {
    ClosePort(Com2);
    port.openResult["COM2"] = IE_OPEN;
    ASSERT_EQ(OpenShown(1), kOpenFailed);

    EXPECT_EQ(Com2.TxByte('V'), -1);
    EXPECT_TRUE(port.transmitIds.empty());
}

TEST_F(SendTest, ByteGoesToThePortOpenAtEachAttempt) {
    port.refuseBytes = 1;
    toolkit.Script([] {});
    toolkit.Script([&] {  // the Setup dialog's close and reopen
        ClosePort(Com2);
        OpenShown(2);
    });
    // TxByte must read CommId afresh for each attempt: the first goes to this identifier and is
    // refused, the second to the one the reopen gave. A kept copy would send to the closed port.
    const std::int16_t first = Com2.CommId;

    EXPECT_EQ(Com2.TxByte('V'), 0);

    ASSERT_EQ(port.transmitIds.size(), 2u);
    EXPECT_EQ(port.transmitIds[0], first);
    EXPECT_EQ(port.transmitIds[1], Com2.CommId);
    EXPECT_NE(Com2.CommId, first);
    EXPECT_EQ(port.sent, "V");
}

TEST_F(SendTest, QuitDuringAWaitEndsTheSendAndStaysPosted) {
    port.refuseForever = true;
    toolkit.Script([] {});
    toolkit.Script([&] { toolkit.PostQuitMessage(); });

    EXPECT_EQ(Com2.TxString("V", 1), 1);

    // After the quit neither "V" nor the line end is tried again, and unlike a timeout it clears
    // no port error.
    EXPECT_EQ(port.transmitIds.size(), 1u);
    EXPECT_EQ(port.sent, "");
    EXPECT_TRUE(port.errorClears.empty());
    // The wait must not swallow the quit, which outer loops still have to see.
    EXPECT_TRUE(Toolkit().QuitPosted());
    EXPECT_EQ(Com2.InTXString, 0);
}

TEST_F(SendTest, WaitsBetweenAttemptsButNotBeforeTheFirst) {
    port.refuseBytes = 2;

    EXPECT_EQ(Com2.TxString("VA", 0), 0);

    // "V": taken on the third attempt; "A": at once.
    ASSERT_EQ(toolkit.pumpWaits.size(), 4u);
    EXPECT_EQ(toolkit.pumpWaits[0], 0);
    // Two refusals give "V" the waits 0, w, w and "A" a single 0, four in all. A positive w keeps
    // the retries from spinning, and the cap of 20 keeps them frequent.
    for (int i : {1, 2}) {
        EXPECT_GT(toolkit.pumpWaits[i], 0);
        EXPECT_LE(toolkit.pumpWaits[i], 20);
    }
    EXPECT_EQ(toolkit.pumpWaits[3], 0);
    EXPECT_EQ(port.sent, "VA");
}

}  // namespace
