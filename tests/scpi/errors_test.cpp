/*
 * Checks how an error becomes the text a client reads and in what order the queue gives errors
 * back. ErrorEntry writes the number, a comma and the quoted text, with a detail added where there
 * is one. An empty queue gives kNoError, so a client can read until that comes.
 */
#include "scpi/errors.h"

#include <gtest/gtest.h>

namespace scpi {
namespace {

TEST(ErrorEntry, GivesTheStandardTexts) {
    const std::pair<ErrorCode, const char*> cases[] = {
        {kNoError, "0,\"No error\""},
        {kSyntaxError, "-102,\"Syntax error\""},
        {kParameterNotAllowed, "-108,\"Parameter not allowed\""},
        {kMissingParameter, "-109,\"Missing parameter\""},
        {kUndefinedHeader, "-113,\"Undefined header\""},
        {kSettingsConflict, "-221,\"Settings conflict\""},
        {kDataOutOfRange, "-222,\"Data out of range\""},
        {kDataStale, "-230,\"Data stale\""},
        {kDeviceSpecificError, "-300,\"Device-specific error\""},
        {kQueueOverflow, "-350,\"Queue overflow\""},
        {kInputBufferOverrun, "-363,\"Input buffer overrun\""},
    };
    for (const auto& [code, entry] : cases) EXPECT_EQ(ErrorEntry(code), entry);
}

TEST(ErrorEntry, GivesTheDetailAfterTheTextWithItsQuotesDoubled) {
    EXPECT_EQ(ErrorEntry(kDeviceSpecificError, "the device has gone"),
              "-300,\"Device-specific error; the device has gone\"");
    // A quote inside the text is doubled so that it can't be taken for the closing one.
    EXPECT_EQ(ErrorEntry(kDeviceSpecificError, "no \"COM2\""), "-300,\"Device-specific error; no \"\"COM2\"\"\"");
}

TEST(ErrorQueue, GivesErrorsFirstInFirstOutThenNoError) {
    ErrorQueue queue;
    queue.Push(kSyntaxError);
    queue.Push(kDataStale);
    EXPECT_EQ(queue.Pop(), kSyntaxError);
    EXPECT_EQ(queue.Pop(), kDataStale);
    EXPECT_EQ(queue.Pop(), kNoError);
}

TEST(ErrorQueue, KeepsSixteenTheLastBecomingOverflow) {
    ErrorQueue queue;
    // Twenty errors go into sixteen places. The first fifteen are syntax errors and stay; the
    // sixteenth, stale data, is replaced by the overflow when the next one finds no room. The last
    // four leave no entry of their own.
    for (int i = 0; i < 20; ++i) queue.Push(i < 15 ? kSyntaxError : kDataStale);
    EXPECT_EQ(queue.Size(), ErrorQueue::kCapacity);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(queue.Pop(), kSyntaxError) << i;
    EXPECT_EQ(queue.Pop(), kQueueOverflow);
    EXPECT_EQ(queue.Pop(), kNoError);
}

}  // namespace
}  // namespace scpi
