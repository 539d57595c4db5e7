/*
 * Checks when COMMIO::TxByte gives up on a byte the port refuses. Tests script the clock through
 * ClockAtAttempts, which moves port.now at each pump step, then count attempts in port.transmitIds
 * and error clears in port.errorClears.
 */
#include "channel_fixture.h"

namespace {

constexpr int kRefusal = 7;

class ByteLimitTest : public ChannelTest {
protected:
    void SetUp() override {
        OpenCom2();
        port.refuseForever = true;
        port.refuseValue = kRefusal;
    }
};

TEST_F(ByteLimitTest, ElapsedEqualToTheLimitKeepsTrying) {
    port.now = 1000;
    // 30000 elapsed equals the limit, so a second attempt follows; 30001 exceeds it and ends the
    // wait.
    ClockAtAttempts({1000 + 30000, 1000 + 30001});

    EXPECT_EQ(Com2.TxByte('V'), kRefusal);

    EXPECT_EQ(port.transmitIds.size(), 2u);
    EXPECT_EQ(port.errorClears, std::vector<int>{Com2.CommId});
    EXPECT_EQ(port.sent, "");
}

TEST_F(ByteLimitTest, WaitAcrossTheClockWrapIsMeasuredFromItsStart) {
    // 16 ms before the 32-bit wrap, so a reading of 29984 means 29984 + 16 = 30000 ms elapsed.
    port.now = 0xFFFFFFF0u;
    // 8 ms, 21 ms, exactly the limit, one more millisecond.
    ClockAtAttempts({0xFFFFFFF8u, 5u, 29984u, 29985u});

    EXPECT_EQ(Com2.TxByte('V'), kRefusal);

    EXPECT_EQ(port.transmitIds.size(), 4u);
    EXPECT_EQ(port.errorClears.size(), 1u);
}

TEST_F(ByteLimitTest, ByteTakenOnTheAttemptAfterTheLimitCountsAsSent) {
    port.refuseForever = false;
    port.refuseBytes = 1;
    // The second attempt comes past the limit but succeeds, so the limit is judged only after a
    // refusal.
    ClockAtAttempts({0, 30001});

    EXPECT_EQ(Com2.TxByte('V'), 0);

    EXPECT_EQ(port.sent, "V");
    EXPECT_TRUE(port.errorClears.empty());
}

TEST_F(ChannelTest, WithoutAConfiguredOpenARefusedByteFailsOnceTheClockMoves) {
    port.buildResult = -1;
    ASSERT_EQ(OpenShown(1), kOpenBadSettings);
    // With a zero limit, 0 ms elapsed still retries and 1 ms ends the wait.
    ASSERT_EQ(Com2.TxTimeout, 0u);
    port.refuseForever = true;
    port.refuseValue = kRefusal;
    ClockAtAttempts({0, 1});

    EXPECT_EQ(Com2.TxByte('V'), kRefusal);

    EXPECT_EQ(port.transmitIds.size(), 2u);
    EXPECT_EQ(port.errorClears.size(), 1u);
}

}  // namespace

namespace {

TEST_F(ByteLimitTest, DeviceThatHasGoneFailsTheByteAtTheFirstAttempt) {
    port.gone = true;
    ClockAtAttempts({0, 1, 2});

    EXPECT_NE(Com2.TxByte('V'), 0);

    EXPECT_EQ(port.transmitIds.size(), 1u);
    EXPECT_EQ(port.errorClears, std::vector<int>{Com2.CommId});
}

}  // namespace
