// A VXI-11 link's messages on the real supply session over the fake port.
#include "vxi11/link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scpi/supply_fixture.h"

namespace {

using vxi11::Link;

// Each test gets a fresh link, and the program's side of the supply comes from the fixture, so the
// tests see both ends: the replies a client reads and the commands on the wire.
class LinkTest : public ::testing::Test, public scpi_test::SupplyFixture {
protected:
    LinkTest() { EndCycle(scpi_test::kOnRemote); }

    // The commands that went out after the writes, the supply answering.
    std::vector<std::string> Sent() {
        // Three full cycles leave time for more than one command to go out. Wire() holds what was
        // sent since the test began, so a caller that runs this twice must skip the earlier part.
        for (int i = 0; i < 3 * scpi_test::kTicksPerCycle; ++i) Serve(scpi_test::kOnRemote);
        return Wire();
    }
    // Every reply waiting, whole.
    std::string Replies() {
        std::string text;
        while (const auto part = link.Read(4096, std::nullopt)) text += part->data;
        return text;
    }

    // The link is built from the instrument, so it has to be declared after it; it is then
    // destroyed first.
    scpi::Instrument instrument{supply, "1"};
    Link link{instrument, instrument.Clients().Join(scpi::Protocol::kVxi11, "127.0.0.1", {}).value(), [] {}};
};

TEST_F(LinkTest, AMessageRunsOnceItsEndHasCome) {
    struct Case {
        std::vector<std::string> parts;  // the last one with END
        std::vector<std::string> sent;
        std::string replies;
    };
    // The cases share one link and one supply, so what one leaves behind shows up in the next. 5 V
    // is set three times and expected on the wire each time.
    for (const Case& c : {
             Case{{"VOLT 5"}, {"SV 05.00"}, ""},
             Case{{"VOLT 5\n"}, {"SV 05.00"}, ""},
             Case{{"VOLT 5\r\n"}, {"SV 05.00"}, ""},
             Case{{"VO", "LT ", "6\n"}, {"SV 06.00"}, ""},
             Case{{"VOLT 7\nCURR 1\n"}, {"SV 07.00", "SI 1.00"}, ""},
             Case{{"VOLT 8;VOLT?\n"}, {"SV 08.00"}, "8.00\n"},
             Case{{"*IDN?\r\n*OPC?\n"}, {}, "TALVEN,Remote Control Tester,0,1\n1\n"},
         }) {
        const std::size_t before = Wire().size();
        for (std::size_t i = 0; i + 1 < c.parts.size(); ++i) link.Write(c.parts[i], false);
        EXPECT_EQ(link.StatusByte() & 0x10, 0) << c.parts.front() << ": nothing before the end";
        link.Write(c.parts.back(), true);
        const std::vector<std::string>& wire = Sent();
        EXPECT_EQ(std::vector<std::string>(wire.begin() + static_cast<std::ptrdiff_t>(before), wire.end()), c.sent)
            << c.parts.front();
        EXPECT_EQ(Replies(), c.replies) << c.parts.front();
        EXPECT_EQ(link.StatusByte(), 0) << c.parts.front();
    }
}

TEST_F(LinkTest, AnOverlongMessageIsDroppedWithAnError) {
    // Either half fits, the two together do not: with a limit of 100 a half is 52 spaces, so the
    // first write makes 58 characters and the second 110.
    const std::string half(Link::kMaxMessage / 2 + 2, ' ');
    link.Write("VOLT 5" + half, false);
    link.Write(half, false);
    link.Write("\n", true);
    link.Write("SYST:ERR?;ERR?\n", true);
    EXPECT_EQ(Replies(), "-363,\"Input buffer overrun\";0,\"No error\"\n");
    // The blanks after VOLT 5 would not stop it from running, so a message merely cut at the limit
    // would have sent SV 05.00.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(LinkTest, AClearDropsTheUnreadInputAndReplies) {
    link.Write("*IDN?\n", true);
    link.Write("VOLT", false);
    // A reply has to be waiting here, or the clear would have nothing to drop.
    ASSERT_EQ(link.StatusByte(), 0x10);
    link.Clear();
    EXPECT_EQ(link.StatusByte(), 0);
    link.Write(" 9\n", true);
    EXPECT_EQ(Replies(), "");
    // "VOLT" went with the clear: " 9" alone is no command.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(LinkTest, TheProgramsOwnLineLeavesTheClientsMessageAlone) {
    link.Write("VOLT", false);
    // This runs without an end and apart from the open message; joined to it, the text would have
    // become VOLTSYST:LOC 5.
    link.Feed("SYST:LOC");
    link.Write(" 5\n", true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"KRD", "SV 05.00"}));
}

TEST(CommandsSetting, TellsSettingsFromQueries) {
    struct Case {
        const char* message;
        bool setting;
    };
    // One setting among queries is enough. A missing question mark is not: NOSUCH has none and
    // still does not count.
    for (const Case& c : {Case{"VOLT?", false}, Case{"*IDN?;:MEAS:VOLT?\r\n", false}, Case{"NOSUCH", false},
                          Case{"VOLT 5", true}, Case{"VOLT 5\r\n", true}, Case{"MEAS:VOLT?;:OUTP ON", true},
                          Case{"*IDN?\nCURR 1\n", true}, Case{"*CLS", true}, Case{"", false}}) {
        EXPECT_EQ(vxi11::CommandsSetting(c.message), c.setting) << c.message;
    }
}

}  // namespace
