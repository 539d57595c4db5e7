/*
 * Feeds byte chunks to a line framer and compares the lines it hands back, in order, with the
 * expected ones. One framer lives through a whole case, so a line or a line end cut between two
 * chunks has to be carried over inside it. A separate test gives it a line longer than its limit.
 */
#include "line_framer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct FramerCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
};

void PrintTo(const FramerCase& c, std::ostream* os) { *os << c.name; }

class Framer : public testing::TestWithParam<FramerCase> {};

TEST_P(Framer, CutsTheStreamIntoLines) {
    sim::LineFramer framer;
    std::vector<std::string> lines;
    for (const auto& chunk : GetParam().chunks) {
        // One chunk may give no line or several. They are joined into one list, so a case doesn't
        // check which chunk a line came from.
        for (auto& line : framer.Feed(chunk)) lines.push_back(line);
    }
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Framer,
    testing::Values(FramerCase{"CrLf", {"V\r\n"}, {"V"}},
                    FramerCase{"SeveralInOneRead", {"V\r\nA\r\nSV 12.50\r\n"}, {"V", "A", "SV 12.50"}},
                    FramerCase{"LfOnly", {"V\nA\n"}, {"V", "A"}}, FramerCase{"CrOnly", {"V\rA\r"}, {"V", "A"}},
                    FramerCase{"CrLfSplitAcrossReads", {"V\r", "\nA\r\n"}, {"V", "A"}},
                    FramerCase{"LineSplitAcrossReads", {"S", "V 1", "2.50\r\n"}, {"SV 12.50"}},
                    FramerCase{"UnfinishedTailWaits", {"V\r\nA"}, {"V"}},
                    FramerCase{"EmptyLinesDropped", {"\r\n\r\n\n\rV\r\n"}, {"V"}},
                    FramerCase{"ByteByByte", {"K", "R", "E", "\r", "\n"}, {"KRE"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Framer, HandsOnALineThatNeverEnds) {
    sim::LineFramer framer;
    // Three bytes over the limit: the first kMaxLine bytes come out as a line of their own, and
    // the other 3 follow as "xxx" at the CR LF.
    const std::string junk(sim::LineFramer::kMaxLine + 3, 'x');
    const auto lines = framer.Feed(junk + "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(sim::LineFramer::kMaxLine, 'x'));
    EXPECT_EQ(lines[1], "xxx");
}

}  // namespace
