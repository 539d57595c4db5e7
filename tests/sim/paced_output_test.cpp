/*
 * Drives a paced output queue with made-up times, so no test sleeps or depends on the machine's
 * speed. Add queues bytes, Due gives those that may go at a moment, and Consume takes off what was
 * sent and moves the pace on. Wait has no value once the queue is empty.
 */
#include "paced_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using sim::PacedOutput;

const PacedOutput::Clock::time_point kStart = PacedOutput::Clock::time_point{} + 1h;

// Sends whatever is due once a millisecond until the end; the bytes sent.
std::size_t SendEveryMs(PacedOutput& output, PacedOutput::Clock::time_point from, PacedOutput::Clock::duration length) {
    std::size_t sent = 0;
    // The end is included: a length of 99ms tries 100 moments, 0 to 99, so the next call can start
    // at 100ms without trying one twice.
    for (auto now = from; now <= from + length; now += 1ms) {
        const auto due = output.Due(now);
        output.Consume(due.size(), now);
        sent += due.size();
    }
    return sent;
}

TEST(PacedOutput, SendsTenBitsAByteAtTheBaudRate) {
    PacedOutput output(2400);
    output.Add(std::string(100, 'x'), kStart);
    // A byte takes 4.17 ms: bytes 0 to 23 start within the first 100 ms.
    EXPECT_EQ(SendEveryMs(output, kStart, 99ms), 24u);
    EXPECT_EQ(SendEveryMs(output, kStart + 100ms, 899ms), 100u - 24u);
}

TEST(PacedOutput, WaitsOneByteTimeAfterAByte) {
    PacedOutput output(2400);
    output.Add("ab", kStart);
    ASSERT_EQ(output.Due(kStart), "a");
    output.Consume(1, kStart);
    EXPECT_EQ(output.Due(kStart + 4ms), "");
    // Ten bits at 2400 baud take 10 / 2400 s, which is 4,166,666.67 ns, cut to whole nanoseconds.
    EXPECT_EQ(*output.Wait(kStart), std::chrono::nanoseconds(4'166'666));
    EXPECT_EQ(output.Due(kStart + 4167us), "b");
}

TEST(PacedOutput, ALineThatWasIdleStartsAtOnce) {
    PacedOutput output(2400);
    output.Add("a", kStart);
    output.Consume(1, kStart);
    EXPECT_FALSE(output.Wait(kStart + 1s));
    output.Add("bc", kStart + 1s);
    EXPECT_EQ(output.Due(kStart + 1s), "b");
}

// A second is time for 240 bytes at this rate and 100 are queued, yet only 3 may go at once.
TEST(PacedOutput, AfterAStandStillDoesNotBurst) {
    PacedOutput output(2400);
    output.Add(std::string(100, 'x'), kStart);
    // Nothing taken for a second, as when the reader's queue is full.
    EXPECT_EQ(output.Due(kStart + 1s).size(), 3u);
}

TEST(PacedOutput, ZeroBaudSendsEverythingAtOnce) {
    PacedOutput output(0);
    output.Add("V12.00\r\n", kStart);
    output.Add("A0.480\r\n", kStart);
    EXPECT_EQ(output.Due(kStart), "V12.00\r\nA0.480\r\n");
    EXPECT_EQ(*output.Wait(kStart), PacedOutput::Clock::duration::zero());
    // Two replies of 8 bytes each. Until they are taken Wait gives zero, which is not the same as
    // no value.
    output.Consume(16, kStart);
    EXPECT_FALSE(output.Wait(kStart));
}

}  // namespace
