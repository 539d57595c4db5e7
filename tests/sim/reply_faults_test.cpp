/*
 * Puts one fixed reply through the fault maker many times and checks what comes out: the reply as
 * it is, nothing, or the reply with junk before it. The constructor takes the junk rate, the drop
 * percentage and the seed, in that order.
 */
#include "reply_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/protocol.h"

namespace {

using sim::ReplyFaults;

const std::string kReply = "V12.00\r\n";

// The copy in faults carries its state from one reply to the next, so the list depends on the seed
// and the order of the calls.
std::vector<std::string> Shapes(ReplyFaults faults, int count) {
    std::vector<std::string> shapes;
    for (int i = 0; i < count; ++i) shapes.push_back(faults.Shape(kReply));
    return shapes;
}

bool IsTag(char c) {
    if (c == protocol::kStatusTag) return true;
    for (const auto& field : protocol::kFields) {
        if (field.tag == c) return true;
    }
    return false;
}

TEST(ReplyFaults, NoneLeaveRepliesAsTheyAre) {
    for (const auto& shape : Shapes(ReplyFaults(0.0, 0, 1), 200)) EXPECT_EQ(shape, kReply);
}

TEST(ReplyFaults, DropAllSendsNothing) {
    for (const auto& shape : Shapes(ReplyFaults(0.0, 100, 1), 200)) EXPECT_EQ(shape, "");
}

TEST(ReplyFaults, DropPercentDropsAboutThatShareTheSameWayForTheSameSeed) {
    const auto shapes = Shapes(ReplyFaults(0.0, 30, 7), 1000);
    int dropped = 0;
    for (const auto& shape : shapes) {
        if (shape.empty()) {
            ++dropped;
        } else {
            EXPECT_EQ(shape, kReply);
        }
    }
    // 30 percent of 1000 is 300, with 50 allowed either way. The seed is fixed, so the count is
    // the same on each run.
    EXPECT_GT(dropped, 250);
    EXPECT_LT(dropped, 350);
    EXPECT_EQ(Shapes(ReplyFaults(0.0, 30, 7), 1000), shapes);
    EXPECT_NE(Shapes(ReplyFaults(0.0, 30, 8), 1000), shapes);
}

TEST(ReplyFaults, GarbageGoesBeforeTheWholeReplyAndHoldsNoTag) {
    for (const auto& shape : Shapes(ReplyFaults(1.0, 0, 3), 200)) {
        // At a rate of 1.0 the 8 reply bytes bring 8 junk bytes, 16 in all.
        ASSERT_EQ(shape.size(), 2 * kReply.size());
        EXPECT_EQ(shape.substr(kReply.size()), kReply);
        for (char c : shape.substr(0, kReply.size())) EXPECT_FALSE(IsTag(c)) << shape;
    }
}

TEST(ReplyFaults, GarbageRateIsJunkPerReplyByte) {
    std::size_t junk = 0;
    const auto shapes = Shapes(ReplyFaults(0.25, 0, 5), 1000);
    // The subtraction is unsigned and counts on no reply being dropped, hence the drop percentage
    // of 0.
    for (const auto& shape : shapes) junk += shape.size() - kReply.size();
    // 1000 replies of 8 bytes at 0.25 make 2000 junk bytes on average.
    EXPECT_GT(junk, 1700u);
    EXPECT_LT(junk, 2300u);
}

}  // namespace
