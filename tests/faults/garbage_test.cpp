// The supply sends junk between its replies, unpaced, for a long while.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

constexpr int kFloodMs = 30000;
constexpr int kSettledMs = 5000;
constexpr long kMaxGrowthKb = 5 * 1024;

// Resident memory of this process in kB.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The supply's own answers at its defaults, and where they are drawn.
struct FieldDisplay {
    int control;
    const char* value;
};
constexpr FieldDisplay kDisplays[] = {
    {kIdVoltage, "12.00"},     {kIdCurrent, "0.480"},  {kIdPower, "005.8"},    {kIdVoltageLimit, "15"},
    {kIdCurrentLimit, "1.00"}, {kIdPowerLimit, "060"}, {kIdMarginPlus, "005"}, {kIdMarginMinus, "005"},
};

std::string ValueOn(int control) {
    for (const FieldDisplay& d : kDisplays)
        if (d.control == control) return d.value;
    return {};
}

struct GarbageCase {
    const char* name;
    const char* junkPerReplyByte;
    // Displays that must show their value by the end. With as much junk as
    // reply, a cycle's text passes the hundred characters it may hold before
    // the last replies come: it is dropped and only the field after it drawn.
    std::vector<int> shown;
};

void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

class GarbageFault : public PanelRun, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(GarbageFault, DisplaysShowOnlyTheSupplysValuesAndMemoryStaysFlat) {
    SimProcess sim(dir.path(), "sim", {"--garbage", GetParam().junkPerReplyByte, "--baud", "0"});
    qputenv("ZELTRIK_COM2", sim.Device().toLocal8Bit());
    QElapsedTimer flood;
    long settledKb = 0;
    long endKb = 0;
    bool onlineStayedLit = true;
    std::string wrong;
    std::map<int, std::string> atEnd;
    // Nothing drawn yet, or the supply's value: never junk, never a torn field.
    const auto watch = [&] {
        onlineStayedLit = onlineStayedLit && IsWindowEnabled(Control(kIdLampOnline));
        for (const FieldDisplay& d : kDisplays) {
            const std::string drawn = Drawn(d.control);
            if (!drawn.empty() && drawn != d.value) wrong += std::to_string(d.control) + ":" + drawn + " ";
        }
    };
    const int status = RunWith({
        {[&] { return IsWindowEnabled(Control(kIdLampOnline)); }, [&] { flood.start(); }},
        {[&] {
             watch();
             return flood.elapsed() >= kSettledMs;
         },
         [&] { settledKb = ResidentKb(); }},
        {[&] {
             watch();
             return flood.elapsed() >= kFloodMs;
         },
         [&] {
             endKb = ResidentKb();
             for (const FieldDisplay& d : kDisplays) atEnd[d.control] = Drawn(d.control);
             Click(kIdKeyExit);
         },
         kFloodMs},
    });

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(wrong.empty()) << wrong;
    EXPECT_TRUE(onlineStayedLit);
    for (int shown : GetParam().shown) EXPECT_EQ(atEnd[shown], ValueOn(shown)) << shown;
    EXPECT_GT(settledKb, 0);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory in quarantine, so the resident size
    // grows there by design; LeakSanitizer watches for leaks in that build.
    EXPECT_LT(endKb - settledKb, kMaxGrowthKb);
#endif
    RecordProperty("resident_kb", std::to_string(settledKb) + " then " + std::to_string(endKb));
}

INSTANTIATE_TEST_SUITE_P(Junk, GarbageFault,
                         ::testing::Values(GarbageCase{"Flood", "1", {kIdMarginMinus}},
                                           GarbageCase{
                                               "Sprinkled",
                                               "0.25",
                                               {kIdVoltage, kIdCurrent, kIdPower, kIdVoltageLimit, kIdCurrentLimit,
                                                kIdPowerLimit, kIdMarginPlus, kIdMarginMinus}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
