// What the supply's changes tell of a client's settings: the ones that went
// out and the ones refused before they reached the supply, named by the client
// and written in their short form.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "safety/maxima.h"
#include "scpi/session.h"
#include "scpi/supply_fixture.h"

namespace scpi {
namespace {

// The two replies differ only in the digits after F. Here the first is 1 and the fifth 0: output
// on, in local operation. In kOffRemote the first is 0 and the fifth 1: output off, in remote.
constexpr const char* kLocal = "V12.00A0.480W005.8U15I1.50P060F100000B000D000";
constexpr const char* kOffRemote = "V12.00A0.480W005.8U15I1.50P060F000010B000D000";
// The 12 V and 2 A that the refusals in the table quote; the third maximum is left unset.
constexpr safety::Maxima kBench{12.0, 2.0, std::nullopt};

struct ChangeCase {
    const char* name;
    const char* reply;  // what the supply said before; nothing: no reading yet
    const char* line;
    std::vector<std::string> changes;  // "text: outcome[: reason]"
    safety::Maxima maxima = {};
    bool tripped = false;  // the current protection trips on the reply's reading
    // GoogleTest finds this by the argument's type and prints the case's name in a failure instead
    // of the struct's bytes.
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ClientChanges : public ::testing::TestWithParam<ChangeCase>, public scpi_test::SupplyFixture {
protected:
    // Subscribes before a line is fed, so that no change is missed. Each change becomes one
    // string: "VOLT 200" gives "VOLT 200: refused: " and then the reason. A change that went out
    // ends in "sent", which the table matches only while its reason is empty.
    ClientChanges() {
        supply.OnChange([this](const supply::Change& change) {
            EXPECT_EQ(change.asker, "scpi 127.0.0.1:40112");
            std::string told = change.line + ": ";
            told += change.outcome.ok() ? "sent" : change.outcome.refused() ? "refused: " : "failed: ";
            changes.push_back(told + change.outcome.reason());
        });
    }

    Instrument instrument{supply, "1.2.3"};
    // The address joined here is the one the constructor expects in each change's asker, after the
    // protocol's "scpi". The replies are dropped, as only the changes count.
    Session session{instrument, instrument.Clients().Join(Protocol::kSocket, "127.0.0.1:40112", {}).value(),
                    [](std::string) {}};
    std::vector<std::string> changes;
};

TEST_P(ClientChanges, AreToldWithTheirOutcome) {
    const ChangeCase& c = GetParam();
    supply.SetMaxima(c.maxima);
    // The limit of 0.4 lies below the 0.480 A in the reply, so the cycle that follows trips the
    // protection. It has to be set before that cycle.
    if (c.tripped) supply.Protection().Current() = {0.4, true};
    // An empty reply runs no cycle at all, which leaves the supply without a status when the line
    // is fed.
    if (*c.reply) EndCycle(c.reply);
    session.Feed(c.line);
    // Accepted settings wait in the supply for a cycle to take them, so cycles run until none
    // waits. The bound of 100 ends the test if one never goes out.
    for (int i = 0; i < 100 && supply.Waiting() > 0; ++i) Serve(c.reply);
    EXPECT_EQ(changes, c.changes);
}

// A change that went out is named by the supply's command: VOLT 5 is told as SV 05.00. A refused
// one keeps the client's wording in short form: SOURce:VOLTage:LIMit 99.5 is told as VOLT:LIM
// 99.5, and ON as 1. CURR MAX gives 10.00 without bench maxima and 2.00 under kBench, so MAX is
// lowered to the maximum where a plain number above it is refused.
INSTANTIATE_TEST_SUITE_P(
    Scpi, ClientChanges,
    ::testing::Values(
        ChangeCase{"ASettingThatWentOut", scpi_test::kOnRemote, "VOLT 5", {"SV 05.00: sent"}},
        ChangeCase{"AKeyThatWentOut", scpi_test::kOnRemote, "*RST", {"KO: sent"}},
        ChangeCase{"OutOfRange", scpi_test::kOnRemote, "VOLT 200", {"VOLT 200: refused: Data out of range"}},
        ChangeCase{"OutOfRangeLongFormAndMax",
                   scpi_test::kOnRemote,
                   "SOURce:VOLTage:LIMit 99.5;:CURR MAX",
                   {"VOLT:LIM 99.5: refused: Data out of range", "SI 10.00: sent"}},
        ChangeCase{"InLocalOperation", kLocal, "OUTP OFF", {"OUTP 0: refused: Settings conflict"}},
        ChangeCase{"ACommonCommandInLocalOperation", kLocal, "*SAV", {"*SAV: refused: Settings conflict"}},
        ChangeCase{"TheOutputBeforeAnyStatus", "", "OUTP ON", {"OUTP 1: refused: Data stale"}},
        ChangeCase{"AQueryIsNoChange", scpi_test::kOnRemote, "VOLT?;MEAS:VOLT?", {}},
        ChangeCase{"ASyntaxErrorIsNoChange", scpi_test::kOnRemote, "VOLT 1.2.3", {}},
        ChangeCase{"AboveTheBenchMaximum",
                   scpi_test::kOnRemote,
                   "VOLT 15;:CURR MAX",
                   {"VOLT 15: refused: Data out of range; above the bench maximum of 12 V", "SI 2.00: sent"},
                   kBench},
        ChangeCase{"APairAboveTheBenchMaximum",
                   scpi_test::kOnRemote,
                   "APPL 5,2.5",
                   {"APPL 5,2.5: refused: Data out of range; above the bench maximum of 2 A"},
                   kBench},
        ChangeCase{"TheOutputWhileTripped",
                   kOffRemote,
                   "OUTP ON",
                   {"OUTP 1: refused: Settings conflict; the output protection has tripped"},
                   {},
                   true}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

struct NamedCase {
    Protocol protocol;
    const char* address;
    // The asker expected in the change, with the protocol in lower case; it also tells the cases
    // apart.
    const char* name;
};

class ClientNames : public ::testing::TestWithParam<NamedCase>, public scpi_test::SupplyFixture {};

// However it connected, a client's changes go by its protocol and address.
TEST_P(ClientNames, GoByTheirProtocolAndAddress) {
    Instrument instrument{supply, "1.2.3"};
    Session session{instrument, instrument.Clients().Join(GetParam().protocol, GetParam().address, {}).value(),
                    [](std::string) {}};
    std::vector<std::string> askers;
    supply.OnChange([&askers](const supply::Change& change) { askers.push_back(change.asker); });
    EndCycle(scpi_test::kOnRemote);
    // The value is out of range, so the change is refused and told before Feed returns; no cycle
    // is needed after it.
    session.Feed("VOLT 200");
    EXPECT_EQ(askers, std::vector<std::string>{GetParam().name});
}

INSTANTIATE_TEST_SUITE_P(Scpi, ClientNames,
                         ::testing::Values(NamedCase{Protocol::kSocket, "127.0.0.1:40112", "scpi 127.0.0.1:40112"},
                                           NamedCase{Protocol::kVxi11, "10.0.0.7", "vxi11 10.0.0.7"}));

}  // namespace
}  // namespace scpi
