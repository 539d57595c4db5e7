// The program against the simulated supply through real pseudo-terminals.
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "link/commio.h"
#include "protocol/config.h"
#include "protocol/protocol.h"
#include "resources/panel_1001.h"
#include "resources/setup_1002.h"
#include "toolkit/toolkit.h"

using namespace owl;

namespace {

// Gives the panel the device paths of simulators and judges it mainly by what they logged. The
// polling test starts the built binary as a process of its own and checks the order and spacing of
// its queries. The other two run the panel inside the test and work its keys through a list of
// steps, each a condition to wait for and the action that follows. A simulator must exist before
// its device path can be handed over.
std::vector<std::string> Lines(const std::vector<LoggedLine>& logged) {
    std::vector<std::string> lines;
    for (const auto& l : logged) lines.push_back(l.line);
    return lines;
}

// Median gap between queries that follow each other within a cycle.
long MedianQueryGap(const std::vector<LoggedLine>& queries) {
    std::vector<long> gaps;
    // A gap is left out when its later query is kQueries[0], as it spans the break between two
    // cycles. Nineteen queries in order give 18 gaps, less those ending at queries 10 and 19, so
    // 16 are left and the result is the one at index 8 once sorted.
    for (std::size_t i = 1; i < queries.size(); ++i)
        if (queries[i].line != protocol::kQueries[0]) gaps.push_back(queries[i].ms - queries[i - 1].ms);
    // -1 lies below the minimum of both cases, so a log without usable gaps fails the range check.
    if (gaps.empty()) return -1;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

std::vector<std::string> TwoCycles() {
    std::vector<std::string> expected;
    for (int cycle = 0; cycle < 2; ++cycle)
        for (const char* q : protocol::kQueries) expected.emplace_back(q);
    return expected;
}

struct PollingCase {
    const char* name;
    bool withFile;
    long minGapMs;
    long maxGapMs;
    friend void PrintTo(const PollingCase& c, std::ostream* os) { *os << c.name; }
};

class PollingTest : public ::testing::TestWithParam<PollingCase> {};

TEST_P(PollingTest, TheNineQueriesGoOutInOrderAtTheTickOfTheConfiguration) {
    QTemporaryDir dir;
    if (GetParam().withFile) {
        // COM2 stored; the period stored is never used at start-up.
        const std::int16_t stored[2] = {1, 0};
        ASSERT_TRUE(WriteConfigFile((dir.path() + "/ZELTRIK.CFG").toStdString(), stored));
    }
    SimProcess sim(dir.path());
    RunPanelBinaryUntil(dir.path(), sim.Device(), [&] { return sim.Queries().size() >= 19; });

    const auto queries = sim.Queries();
    // An ASSERT, because the comparison below takes 18 elements from begin() and would run past
    // the end of a shorter list.
    ASSERT_GE(queries.size(), 18u);
    const auto lines = Lines(queries);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 18), TwoCycles());
    const long gap = MedianQueryGap(queries);
    EXPECT_GE(gap, GetParam().minGapMs);
    EXPECT_LE(gap, GetParam().maxGapMs);
}

// The two ranges do not overlap, so a run that polls at the other case's rate fails.
INSTANTIATE_TEST_SUITE_P(Start, PollingTest,
                         ::testing::Values(PollingCase{"NoFile", false, 60, 150},
                                           PollingCase{"WithFile", true, 160, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

using InProcessTest = PanelRun;

TEST_F(InProcessTest, ReadingsShowRemoteKeysWorkAndExitClosesThePort) {
    SimProcess sim(dir.path(), "sim", {"--local"});
    qputenv("ZELTRIK_COM2", sim.Device().toLocal8Bit());
    // Filled by the first step and compared in the last, so Exit is clicked only once the drawn
    // voltage differs from that first reading.
    std::string before;
    const int status = RunWith({
        {[&] { return Drawn(kIdVoltage).size() == 5; }, [&] { before = Drawn(kIdVoltage); }},
        {[&] { return !IsWindowEnabled(Control(kIdKeyOutput)); }, [&] { Click(kIdKeyRemote); }},
        {[&] { return IsWindowEnabled(Control(kIdKeyOutput)); }, [&] { Click(kIdKeyOutput); }},
        {[&] { return Drawn(kIdVoltage) != before && Drawn(kIdVoltage).size() == 5; }, [&] { Click(kIdKeyExit); }},
    });

    EXPECT_EQ(status, 1);
    EXPECT_LT(app->Com2.CommId, 0);
    const auto lines = Lines(sim.Log());
    EXPECT_NE(std::find(lines.begin(), lines.end(), protocol::kGoRemote), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), protocol::kKeyOutput), lines.end());
    // The port is free again.
    QSerialPort again(sim.Device());
    EXPECT_TRUE(again.open(QIODevice::ReadWrite));
}

TEST_F(InProcessTest, OkInSetupStoresThePortAndMovesTheQueriesThere) {
    SimProcess com2(dir.path(), "com2");
    SimProcess com3(dir.path(), "com3");
    qputenv("ZELTRIK_COM2", com2.Device().toLocal8Bit());
    qputenv("ZELTRIK_COM3", com3.Device().toLocal8Bit());
    // Answers the setup dialog in place of a user: entry 2 of the list, counted from 0, then the
    // command of the OK button.
    services.answerModal = [](TDialog& d) {
        qobject_cast<QComboBox*>(GetDlgItem(d.GetHandle(), kIdSetupPortList))->setCurrentIndex(2);
        d.EvCommand(BN_CLICKED, IDOK);
    };
    std::size_t com2Queries = 0;
    RunWith({
        {[&] { return com2.Queries().size() >= 3; }, [&] { Click(kIdKeyComPort); }},
        {[] { return true; }, [&] { com2Queries = com2.Queries().size(); }},
        {[&] { return com3.Queries().size() >= 9; }, [&] { Click(kIdKeyExit); }},
    });

    QFile file(dir.path() + "/ZELTRIK.CFG");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The length is given because the bytes contain zeros; the first pair is 2, low byte first,
    // the entry chosen in the dialog.
    EXPECT_EQ(file.readAll(), QByteArray("\x02\x00\x03\x00", 4));
    // At most the query that was on the wire when the port changed.
    EXPECT_LE(com2.Queries().size(), com2Queries + 1);
}

}  // namespace
