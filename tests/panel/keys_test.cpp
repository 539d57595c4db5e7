// The panel's keys and stepping controls, clicked as the user would.
#include <tuple>
#include <vector>

#include <QLineEdit>

#include "panel_fixture.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

// One key or arrow and the exact line it must put on the port. An empty line means the press is
// handled inside the panel and nothing goes out.
struct KeyCase {
    const char* name;
    int id;
    const char* arrow;  // nullptr: a key
    const char* line;
};

class Keys : public PanelTestWithParam<KeyCase> {};

// GoRemote comes first because the panel is built with these keys disabled, and a click on a
// disabled button does nothing. It also throws away the cycle's queries, so the comparison sees
// only what the click itself sent.
TEST_P(Keys, SendTheirLineUnderRemote) {
    const KeyCase& c = GetParam();
    GoRemote();
    // A stepper is not a push button, so its arrows are found by child name and clicked there.
    if (c.arrow)
        ClickArrow(c.id, c.arrow);
    else
        Click(c.id);
    EXPECT_EQ(port.TakeSent(), c.line);
    // A box would mean the panel refused the action or reported an error, which no plain key press
    // under remote may cause.
    EXPECT_TRUE(tk.boxes.empty());
}

// RemoteOff expects KRD because GoRemote has just reported the remote state; from local the same
// key sends KRE. The five rows with an empty line are the selection keys, whose effect on the
// flags SelectionKeys checks. The encoder rows send SV because nothing is selected yet.
INSTANTIATE_TEST_SUITE_P(
    Panel, Keys,
    testing::Values(KeyCase{"Norm", kIdKeyNorm, nullptr, "KN\r\n"}, KeyCase{"Fine", kIdKeyFine, nullptr, "KF\r\n"},
                    KeyCase{"Output", kIdKeyOutput, nullptr, "KO\r\n"}, KeyCase{"Save", kIdKeySave, nullptr, "EEP\r\n"},
                    KeyCase{"MarginPlus", kIdKeyMarginPlus, nullptr, "KB\r\n"},
                    KeyCase{"MarginMinus", kIdKeyMarginMinus, nullptr, "KD\r\n"},
                    KeyCase{"MarginNorm", kIdKeyMarginNorm, nullptr, "KM\r\n"},
                    KeyCase{"RemoteOff", kIdKeyRemote, nullptr, "KRD\r\n"},
                    KeyCase{"EncoderUp", kIdEncoder, "lineUp", "SV+\r\n"},
                    KeyCase{"EncoderDown", kIdEncoder, "lineDown", "SV-\r\n"},
                    KeyCase{"PlusMarginUp", kIdAdjustMarginPlus, "lineUp", "SB+\r\n"},
                    KeyCase{"PlusMarginDown", kIdAdjustMarginPlus, "lineDown", "SB-\r\n"},
                    KeyCase{"MinusMarginUp", kIdAdjustMarginMinus, "lineUp", "SD+\r\n"},
                    KeyCase{"MinusMarginDown", kIdAdjustMarginMinus, "lineDown", "SD-\r\n"},
                    KeyCase{"SelectVoltageLimit", kIdKeyU, nullptr, ""},
                    KeyCase{"SelectCurrentLimit", kIdKeyI, nullptr, ""},
                    KeyCase{"SelectPowerLimit", kIdKeyP, nullptr, ""},
                    KeyCase{"BackToOutputVoltage", kIdKeyUV, nullptr, ""}, KeyCase{"Enter", kIdKeyEnt, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A remote status leaves these two keys disabled, so the test enables them by hand. Otherwise the
// click would be swallowed by the disabled button and the check would pass without reaching the
// panel.
TEST_F(PanelTest, ClearAndLockHaveNoAction) {
    GoRemote();
    for (int id : {kIdKeyCE, kIdKeyLock}) {
        EnableWindow(Item(id), true);
        Click(id);
    }
    EXPECT_EQ(port.TakeSent(), "");
}

// The stepper offers only two arrows to click, so the other notification codes are handed straight
// to EvCommand. Codes after SB_LINEDOWN, up to and including 8, must not be taken for a step up or
// down.
TEST_F(PanelTest, SteppersReportNothingButTheirArrows) {
    GoRemote();
    for (int id : {kIdEncoder, kIdAdjustMarginPlus, kIdAdjustMarginMinus})
        for (int code = SB_LINEDOWN + 1; code <= 8; ++code) panel.EvCommand(code, id);
    EXPECT_EQ(port.TakeSent(), "");
}

using Selection = std::tuple<std::int16_t, std::int16_t, std::int16_t>;

// The expected flags are in the order SelU, SelI, SelP, the same order in which the test builds
// its Selection.
struct SelectCase {
    const char* name;
    int key;
    Selection after;
};

class SelectionKeys : public PanelTestWithParam<SelectCase> {};

// At most one limit may be selected after a key, so each key has to write all three flags and not
// only its own.
TEST_P(SelectionKeys, WriteAllThreeFlags) {
    const SelectCase& c = GetParam();
    GoRemote();
    // Starting with every flag set exposes a flag that a key forgets. From 1, 1, 1 the U key must
    // give 1, 0, 0; a key that only set its own flag would leave 1, 1, 1.
    panel.SelU = panel.SelI = panel.SelP = 1;
    Click(c.key);
    EXPECT_EQ(Selection(panel.SelU, panel.SelI, panel.SelP), c.after);
}

// The second U key and Ent both end with no flag set, which returns the encoder to the output
// voltage.
INSTANTIATE_TEST_SUITE_P(Panel, SelectionKeys,
                         testing::Values(SelectCase{"U", kIdKeyU, {1, 0, 0}}, SelectCase{"I", kIdKeyI, {0, 1, 0}},
                                         SelectCase{"P", kIdKeyP, {0, 0, 1}},
                                         SelectCase{"SecondU", kIdKeyUV, {0, 0, 0}},
                                         SelectCase{"Ent", kIdKeyEnt, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys are clicked in the order given before either arrow; an empty list leaves the selection
// as GoRemote left it.
struct EncoderCase {
    const char* name;
    std::vector<int> keys;
    const char* up;
    const char* down;
};

class Encoder : public PanelTestWithParam<EncoderCase> {};

// The selection decides which letter the encoder sends. The first comparison covers everything
// sent since GoRemote, so it also proves that the selecting keys sent nothing themselves.
TEST_P(Encoder, StepsTheSelectedValue) {
    const EncoderCase& c = GetParam();
    GoRemote();
    for (int key : c.keys) Click(key);
    ClickArrow(kIdEncoder, "lineUp");
    EXPECT_EQ(port.TakeSent(), c.up);
    // Stepping up must not drop the selection, so the down arrow is clicked without selecting
    // again.
    ClickArrow(kIdEncoder, "lineDown");
    EXPECT_EQ(port.TakeSent(), c.down);
}

INSTANTIATE_TEST_SUITE_P(Panel, Encoder,
                         testing::Values(EncoderCase{"OutputVoltage", {}, "SV+\r\n", "SV-\r\n"},
                                         EncoderCase{"VoltageLimit", {kIdKeyU}, "SU+\r\n", "SU-\r\n"},
                                         EncoderCase{"CurrentLimit", {kIdKeyI}, "SI+\r\n", "SI-\r\n"},
                                         EncoderCase{"PowerLimit", {kIdKeyP}, "SP+\r\n", "SP-\r\n"},
                                         EncoderCase{"CurrentAfterVoltage", {kIdKeyU, kIdKeyI}, "SI+\r\n", "SI-\r\n"},
                                         EncoderCase{"PowerAfterCurrent", {kIdKeyI, kIdKeyP}, "SP+\r\n", "SP-\r\n"},
                                         EncoderCase{"CurrentThenEnt", {kIdKeyI, kIdKeyEnt}, "SV+\r\n", "SV-\r\n"},
                                         EncoderCase{"CurrentThenSecondU", {kIdKeyI, kIdKeyUV}, "SV+\r\n", "SV-\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key asks for the opposite of the state last decoded from a status reply, not of its own last
// request. No tick runs between the first three clicks, so the state stays local and each of them
// sends KRE.
TEST_F(PanelTest, RemoteKeyTogglesFromTheLastReportedState) {
    Click(kIdKeyRemote);
    EXPECT_EQ(port.TakeSent(), "KRE\r\n");
    Click(kIdKeyRemote);
    Click(kIdKeyRemote);
    EXPECT_EQ(port.TakeSent(), "KRE\r\nKRE\r\n");
    GoRemote();
    Click(kIdKeyRemote);
    EXPECT_EQ(port.TakeSent(), "KRD\r\n");
    Answer("F000000");
    // Answer runs a whole cycle, whose nine queries would otherwise stand in front of the key's
    // line.
    port.TakeSent();
    Click(kIdKeyRemote);
    EXPECT_EQ(port.TakeSent(), "KRE\r\n");
}

// Choosing the port has to work before the supply has answered anything, so there is no GoRemote
// here. The fake toolkit counts the modal run.
TEST_F(PanelTest, COMPortKeyRunsTheSetupDialog) {
    Click(kIdKeyComPort);
    EXPECT_EQ(tk.modalRuns, 1);
}

// ---- Typed setpoints

struct TypedCase {
    // Used as the name of the generated test, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    int field;
    // The key beside the field that sends its value; typing alone sends nothing.
    int key;
    const char* typed;
    // TypedAtTheBenchMaxima reads an empty line as a refusal, so there it also decides whether a
    // box is expected.
    const char* line;
};

class TypedSetpoints : public PanelTestWithParam<TypedCase> {};

// Typed values go out without GoRemote, so the entry keys do not depend on the remote state.
TEST_P(TypedSetpoints, AreSentFromTheirField) {
    const TypedCase& c = GetParam();
    auto* field = qobject_cast<QLineEdit*>(Item(c.field));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, c.typed);
    // The field must have taken each character; if it had filtered the typing, the sent line would
    // be tested against another input.
    ASSERT_EQ(field->text().toStdString(), c.typed);
    EXPECT_EQ(port.TakeSent(), "");
    Click(c.key);
    EXPECT_EQ(port.TakeSent(), c.line);
    // Only the sent value is bounded: after 100 goes out as SU 99 the field still reads 100.
    EXPECT_EQ(field->text().toStdString(), c.typed);
    EXPECT_TRUE(tk.boxes.empty());
}

// Each quantity has its own fixed width: 5 becomes 05.00 for the output voltage and an empty power
// field becomes 000. Values over the panel's bound are reduced, so 301 W goes out as 300.
INSTANTIATE_TEST_SUITE_P(
    Panel, TypedSetpoints,
    testing::Values(TypedCase{"OutputVoltage", kIdEntryOutputVoltage, kIdKeyInV, "5", "SV 05.00\r\n"},
                    TypedCase{"VoltageLimitBound", kIdEntryVoltageLimit, kIdKeyInU, "100", "SU 99\r\n"},
                    TypedCase{"CurrentLimit", kIdEntryCurrentLimit, kIdKeyInI, "0.5", "SI 0.50\r\n"},
                    TypedCase{"PowerLimitBound", kIdEntryPowerLimit, kIdKeyInP, "301", "SP 300\r\n"},
                    TypedCase{"EmptyIsZero", kIdEntryPowerLimit, kIdKeyInP, "", "SP 000\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bench's maxima: a typed value above them gets the panel's own box and
// nothing goes out; one at them goes.
class TypedAtTheBenchMaxima : public PanelTestWithParam<TypedCase> {};

TEST_P(TypedAtTheBenchMaxima, GoOutOrGetTheInvalidValueBox) {
    const TypedCase& c = GetParam();
    // The values are volts, amperes and watts in that order, which is why 12 V passes below while
    // 12.5 V and 2.1 A do not.
    session.SetMaxima(safety::Maxima{12.0, 2.0, 100.0});
    SetWindowText(Item(c.field), c.typed);
    Click(c.key);
    EXPECT_EQ(port.TakeSent(), c.line);
    const bool refused = *c.line == '\0';
    // This has to be an ASSERT, since the text check below indexes the first box.
    ASSERT_EQ(tk.boxes.size(), refused ? 1u : 0u);
    if (refused) {
        EXPECT_EQ(tk.boxes[0].text, "Invalid value");
    }
}

// The two rows at the maximum show that the limit itself is allowed. In the last row 301 would be
// bounded to 300, but that is still above 100, so bounding does not rescue the value.
INSTANTIATE_TEST_SUITE_P(Panel, TypedAtTheBenchMaxima,
                         testing::Values(TypedCase{"OutputVoltageAt", kIdEntryOutputVoltage, kIdKeyInV, "12",
                                                   "SV 12.00\r\n"},
                                         TypedCase{"OutputVoltageAbove", kIdEntryOutputVoltage, kIdKeyInV, "12.5", ""},
                                         TypedCase{"VoltageLimitAbove", kIdEntryVoltageLimit, kIdKeyInU, "13", ""},
                                         TypedCase{"CurrentLimitAbove", kIdEntryCurrentLimit, kIdKeyInI, "2.1", ""},
                                         TypedCase{"PowerLimitAt", kIdEntryPowerLimit, kIdKeyInP, "100", "SP 100\r\n"},
                                         TypedCase{"PowerLimitClampedAbove", kIdEntryPowerLimit, kIdKeyInP, "301", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// An encoder step carries no value that could be compared with a maximum. Even with all maxima at
// zero the arrow still sends SV+.
TEST_F(PanelTest, TheEncoderStepsPastTheBenchMaxima) {
    GoRemote();
    session.SetMaxima(safety::Maxima{0.0, 0.0, 0.0});
    ClickArrow(kIdEncoder, "lineUp");
    EXPECT_EQ(port.TakeSent(), "SV+\r\n");
}

TEST_F(PanelTest, TheOutputKeyWhileTheProtectionHasTrippedSaysWhyAndSendsNothing) {
    GoRemote();
    session.Protection().Current() = {0.4, true};
    // The reading of 0.5 is above the limit of 0.4, so this trips the protection. The rest of the
    // test depends on it, hence the ASSERT.
    ASSERT_TRUE(session.Protection().Observe(std::nullopt, 0.5));
    Click(kIdKeyOutput);
    EXPECT_EQ(port.TakeSent(), "");
    ASSERT_EQ(tk.boxes.size(), 1u);
    EXPECT_EQ(tk.boxes[0].text, "the output protection has tripped: clear it first");
    EXPECT_EQ(tk.boxes[0].caption, " Output ");
    session.Protection().Clear();
    // The same key works again once the trip is cleared, which shows that the refusal came from
    // the trip alone.
    Click(kIdKeyOutput);
    EXPECT_EQ(port.TakeSent(), "KO\r\n");
}

// The largest finite float is about 3.4e38, so -1e39 lies outside the range. It must be refused
// with a box and not be bounded or sent as some other number.
TEST_F(PanelTest, ATypedValueThatNoFloatHoldsIsRefused) {
    SetWindowText(Item(kIdEntryOutputVoltage), "-1e39");
    Click(kIdKeyInV);
    EXPECT_EQ(port.TakeSent(), "");
    ASSERT_EQ(tk.boxes.size(), 1u);
    EXPECT_EQ(tk.boxes[0].owner, &panel);
    EXPECT_EQ(tk.boxes[0].text, "Invalid value");
    EXPECT_EQ(tk.boxes[0].caption, " Input ");
    EXPECT_EQ(tk.boxes[0].style, MB_ICONEXCLAMATION);
}

}  // namespace
