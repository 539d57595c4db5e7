/*
 * Reads and closes a channel over a fake port that counts calls and returns preset results. RxRead
 * leaves its outcome in RxCnt: a byte count, 0 without a port, or the port's negative error, so
 * RxCnt must be checked before RxBuf is used. ClosePort resets CommId to -1 only once the port
 * reports success.
 */
#include <cstring>
#include <string>

#include "channel_fixture.h"

namespace {

TEST_F(ChannelTest, ReadWithoutAPortGivesNothingAndLeavesTheBuffer) {
    std::memset(Com2.RxBuf, 'x', sizeof Com2.RxBuf);
    Com2.RxCnt = 5;
    port.Receive("abc");

    RxRead(Com2);

    EXPECT_EQ(Com2.RxCnt, 0);
    EXPECT_EQ(std::string(Com2.RxBuf, 8), "xxxxxxxx");
    EXPECT_EQ(port.readCalls, 0);
}

TEST_F(ChannelTest, ReadTakesAtMost1024BytesToTheStartOfTheBuffer) {
    OpenCom2();
    std::memset(Com2.RxBuf, 'x', sizeof Com2.RxBuf);
    std::string arrived(1500, '\0');
    for (std::size_t i = 0; i < arrived.size(); ++i) arrived[i] = static_cast<char>('a' + i % 26);
    port.Receive(arrived);

    RxRead(Com2);
    ASSERT_EQ(Com2.RxCnt, 1024);
    EXPECT_EQ(std::string(Com2.RxBuf, 1024), arrived.substr(0, 1024));
    // The byte after the 1024 is untouched, so RxBuf gets no terminator and RxCnt alone tells
    // where the data ends.
    EXPECT_EQ(Com2.RxBuf[1024], 'x');

    RxRead(Com2);
    // The remaining 476 bytes overwrite the start of the buffer; a caller must use the first 1024
    // before it reads again.
    ASSERT_EQ(Com2.RxCnt, 1500 - 1024);
    EXPECT_EQ(std::string(Com2.RxBuf, 1500 - 1024), arrived.substr(1024));
    EXPECT_EQ(port.readCalls, 2);
}

TEST_F(ChannelTest, ReadErrorLandsInTheCount) {
    OpenCom2();
    port.readResult = -3;

    RxRead(Com2);

    EXPECT_EQ(Com2.RxCnt, -3);
}

TEST_F(ChannelTest, FailedCloseKeepsThePortSoTheReopenFindsItOpen) {
    OpenCom2();
    const std::int16_t id = Com2.CommId;
    port.closeResult = -1;

    ClosePort(Com2);
    EXPECT_EQ(Com2.CommId, id);
    EXPECT_EQ(OpenShown(1), kOpenAlreadyOpen);
    // The channel answers from the CommId it still holds, without asking the port to open.
    EXPECT_TRUE(port.opens.empty());

    port.closeResult = 0;
    ClosePort(Com2);
    EXPECT_EQ(Com2.CommId, -1);
    EXPECT_EQ(port.closes, (std::vector<int>{id, id}));
}

TEST_F(ChannelTest, CloseWithoutAPortDoesNothing) {
    ClosePort(Com2);
    EXPECT_TRUE(port.closes.empty());
    EXPECT_EQ(Com2.CommId, -1);
}

TEST_F(ChannelTest, ChannelGoingAwayClosesItsOpenPort) {
    {
        COMMIO open(port, toolkit);
        open.CommId = 5;
        // Holds no port, so its destruction must add no close to the list.
        COMMIO closed(port, toolkit);
    }
    EXPECT_EQ(port.closes, std::vector<int>{5});
}

}  // namespace
