/*
 * Checks the two halves of preparing an event: turning its data into the text of a stream, and
 * holding that text in a bounded queue until it is taken. The first runs as a table of data and
 * expected text; the second fills a backlog with Add and empties it with Take.
 */
#include "http/event_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FramingCase {
    const char* name;
    std::string data;
    std::string event;
};
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class Framing : public ::testing::TestWithParam<FramingCase> {};

// Each line of the data on a data line of its own: a line break inside would
// otherwise end the field, or the event, early.
TEST_P(Framing, PutsEachLineOfTheDataOnADataLine) { EXPECT_EQ(http::EventText(GetParam().data), GetParam().event); }

// A break at the very end still opens a line: "a\n" gives a second, empty data line.
INSTANTIATE_TEST_SUITE_P(
    Table, Framing,
    ::testing::Values(FramingCase{"one_line", R"({"voltage":12.5})", "data: {\"voltage\":12.5}\n\n"},
                      FramingCase{"empty", "", "data: \n\n"}, FramingCase{"lf", "a\nb", "data: a\ndata: b\n\n"},
                      FramingCase{"crlf_is_one_break", "a\r\nb", "data: a\ndata: b\n\n"},
                      FramingCase{"bare_cr", "a\rb", "data: a\ndata: b\n\n"},
                      FramingCase{"blank_line_inside", "a\n\nb", "data: a\ndata: \ndata: b\n\n"},
                      FramingCase{"trailing_break", "a\n", "data: a\ndata: \n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Take returns 0 once nothing waits, which ends the loop; a piece larger than the buffer is cut to
// 64 bytes.
std::string TakeAll(http::EventBacklog& backlog, std::size_t piece) {
    std::string taken;
    char buffer[64];
    while (std::size_t n = backlog.Take(buffer, std::min(piece, sizeof buffer))) taken.append(buffer, n);
    return taken;
}

TEST(EventBacklog, GivesTheEventsInOrderInWhateverPiecesAreAsked) {
    http::EventBacklog backlog(100);
    ASSERT_TRUE(backlog.Add("data: 1\n\n"));
    ASSERT_TRUE(backlog.Add("data: 22\n\n"));
    EXPECT_EQ(TakeAll(backlog, 3), "data: 1\n\ndata: 22\n\n");
    EXPECT_TRUE(backlog.Empty());
}

TEST(EventBacklog, RefusesAnEventThatWouldPassTheBoundOfWhatWaits) {
    http::EventBacklog backlog(20);
    ASSERT_TRUE(backlog.Add(std::string(15, 'a')));
    // 15 + 6 = 21 bytes would pass 20; the refused event leaves no part behind, as the last check
    // shows.
    EXPECT_FALSE(backlog.Add(std::string(6, 'b')));
    // What was taken no longer counts.
    char buffer[10];
    ASSERT_EQ(backlog.Take(buffer, sizeof buffer), 10u);
    // 5 bytes still wait, so 15 more reach the bound of 20 exactly, which is allowed.
    EXPECT_TRUE(backlog.Add(std::string(15, 'c')));
    EXPECT_EQ(TakeAll(backlog, 64), std::string(5, 'a') + std::string(15, 'c'));
}

}  // namespace
