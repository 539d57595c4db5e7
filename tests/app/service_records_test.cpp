/*
 * Checks which service records are announced for the ports a program offers, and the name they go
 * under. Each table row gives a set of ports and the full list of records expected from
 * network::ServiceRecords, compared one by one in order. The SCPI and VXI-11 ports give one record
 * each, the web port two. The records that describe the instrument share one identity text, which
 * the expectations build on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "network/service_records.h"

namespace {

using network::OfferedPorts;
using network::ServiceRecord;

// The version at the end has to match the "2.4.1" handed to ServiceRecords in the test. The order
// counts too, since the texts are compared as vectors.
const std::vector<std::string> kIdentity{"txtvers=1", "Manufacturer=TALVEN", "Model=Remote Control Tester",
                                         "FirmwareVersion=2.4.1"};

// Takes the list by value and extends the copy, so kIdentity stays as it is for the other rows.
std::vector<std::string> With(std::vector<std::string> txt, const std::string& more) {
    txt.push_back(more);
    return txt;
}

struct RecordsCase {
    const char* name;
    OfferedPorts ports;
    std::vector<ServiceRecord> records;
};

class Records : public testing::TestWithParam<RecordsCase> {};

TEST_P(Records, OneForEachServiceOnItsPortWithItsText) {
    const RecordsCase& c = GetParam();
    const std::vector<ServiceRecord> records = network::ServiceRecords({c.ports, "COM2", "2.4.1"});
    // An ASSERT, because the loop indexes both lists by the same i and would run past the shorter
    // one.
    ASSERT_EQ(records.size(), c.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].type, c.records[i].type);
        EXPECT_EQ(records[i].port, c.records[i].port) << records[i].type;
        EXPECT_EQ(records[i].txt, c.records[i].txt) << records[i].type;
    }
}

// The ports stand in the order SCPI, VXI-11, web; nullopt means not offered. Web port 8080 gives
// _lxi._tcp with the identity plus its path, then _http._tcp with only txtvers and path.
INSTANTIATE_TEST_SUITE_P(
    ServiceRecords, Records,
    testing::Values(RecordsCase{"Nothing", {}, {}},
                    RecordsCase{"Scpi", {5025, std::nullopt, std::nullopt}, {{"_scpi-raw._tcp", 5025, kIdentity}}},
                    RecordsCase{"Vxi11", {std::nullopt, 111, std::nullopt}, {{"_vxi-11._tcp", 111, kIdentity}}},
                    RecordsCase{"Web",
                                {std::nullopt, std::nullopt, 8080},
                                {{"_lxi._tcp", 8080, With(kIdentity, "path=/lxi/identification")},
                                 {"_http._tcp", 8080, {"txtvers=1", "path=/"}}}},
                    RecordsCase{"All",
                                {40001, 40002, 40003},
                                {{"_scpi-raw._tcp", 40001, kIdentity},
                                 {"_vxi-11._tcp", 40002, kIdentity},
                                 {"_lxi._tcp", 40003, With(kIdentity, "path=/lxi/identification")},
                                 {"_http._tcp", 40003, {"txtvers=1", "path=/"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The text in brackets is passed through as given, so "no port" reads the same way as a port's
// name.
TEST(ServiceName, NamesTheInstrumentTheHostAndThePort) {
    EXPECT_EQ(network::ServiceName("bench-3", "COM2"), "TALVEN Remote Control Tester on bench-3 (COM2)");
    EXPECT_EQ(network::ServiceName("lab", "no port"), "TALVEN Remote Control Tester on lab (no port)");
}

}  // namespace
