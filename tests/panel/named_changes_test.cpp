// Every change the panel asks of the supply is named by the key or the field
// a person used, refusals of typed text included.
#include <string>
#include <vector>

#include <QLineEdit>

#include "panel_fixture.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

// A case may type into a field first and then uses one key or arrow; exactly one change must be
// reported for it.
struct NamedCase {
    const char* name;
    int id;
    const char* arrow;  // nullptr: a key
    int field;          // 0: none typed into
    const char* typed;
    std::string change;  // "who: text: outcome"
    // Test output then shows the case by its name. GoogleTest finds this function through the
    // argument's type and would otherwise fall back to dumping the bytes of the struct.
    friend void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }
};

class NamedChanges : public PanelTestWithParam<NamedCase> {
protected:
    // SetUp runs after the fixture's constructor, so the creation of the panel and the opening of
    // the port are not recorded.
    void SetUp() override {
        session.OnChange([this](const supply::Change& change) {
            changes.push_back(change.asker + ": " + change.line + ": " + (change.outcome.ok() ? "sent" : "refused"));
            // The number of boxes is taken at the moment of the report; counting after the click
            // could not show which came first.
            boxesBefore.push_back(tk.boxes.size());
        });
    }
    std::vector<std::string> changes;
    std::vector<std::size_t> boxesBefore;
};

// The two vectors are compared whole, so a change reported twice or not at all fails as well as a
// wrong name.
TEST_P(NamedChanges, NameTheKeyOrFieldUsed) {
    const NamedCase& c = GetParam();
    GoRemote();
    // The list of box counts is not emptied here, so its single expected entry also shows that the
    // polling in GoRemote reports no change.
    changes.clear();
    if (c.field) SetWindowText(Item(c.field), c.typed);
    if (c.arrow)
        ClickArrow(c.id, c.arrow);
    else
        Click(c.id);
    EXPECT_EQ(changes, std::vector<std::string>{c.change});
    EXPECT_EQ(boxesBefore, std::vector<std::size_t>{0}) << "told before any box";
}

// The text in the middle is the line without its line end, as in KO. For a refused value no line
// exists, so the typed text stands there instead, as in -1e39.
INSTANTIATE_TEST_SUITE_P(
    Panel, NamedChanges,
    testing::Values(
        NamedCase{"Output", kIdKeyOutput, nullptr, 0, "", "key I/O: KO: sent"},
        NamedCase{"Fine", kIdKeyFine, nullptr, 0, "", "key F: KF: sent"},
        NamedCase{"Remote", kIdKeyRemote, nullptr, 0, "", "key REM: KRD: sent"},
        NamedCase{"MarginMinus", kIdKeyMarginMinus, nullptr, 0, "", "key %-: KD: sent"},
        NamedCase{"Encoder", kIdEncoder, "lineUp", 0, "", "encoder up: SV+: sent"},
        NamedCase{"PlusMarginAdjuster", kIdAdjustMarginPlus, "lineDown", 0, "", "%+ adjuster down: SB-: sent"},
        NamedCase{"TypedOutputVoltage", kIdKeyInV, nullptr, kIdEntryOutputVoltage, "5", "field V: SV 05.00: sent"},
        NamedCase{"TypedVoltageLimit", kIdKeyInU, nullptr, kIdEntryVoltageLimit, "12", "field U: SU 12: sent"},
        NamedCase{"TypedPowerLimit", kIdKeyInP, nullptr, kIdEntryPowerLimit, "60", "field P: SP 060: sent"},
        NamedCase{"TypedValueRefused", kIdKeyInV, nullptr, kIdEntryOutputVoltage, "-1e39", "field V: -1e39: refused"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
