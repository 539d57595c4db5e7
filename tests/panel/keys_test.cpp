// The panel's keys and stepping controls, clicked as the user would.
#include <tuple>
#include <vector>

#include <QLineEdit>

#include "fakes/panel_ids.h"
#include "panel_fixture.h"

namespace {

struct KeyCase {
    const char* name;
    int id;
    const char* arrow;  // nullptr: a key
    const char* line;
};

class Keys : public PanelTestWithParam<KeyCase> {};

TEST_P(Keys, SendTheirLineUnderRemote) {
    const KeyCase& c = GetParam();
    GoRemote();
    if (c.arrow) ClickArrow(c.id, c.arrow);
    else Click(c.id);
    EXPECT_EQ(port.TakeSent(), c.line);
    EXPECT_TRUE(tk.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Panel, Keys,
    testing::Values(KeyCase{"Norm", 109, nullptr, "KN\r\n"}, KeyCase{"Fine", 110, nullptr, "KF\r\n"},
                    KeyCase{"Output", 115, nullptr, "KO\r\n"}, KeyCase{"Save", 122, nullptr, "EEP\r\n"},
                    KeyCase{"MarginPlus", 108, nullptr, "KB\r\n"}, KeyCase{"MarginMinus", 116, nullptr, "KD\r\n"},
                    KeyCase{"MarginNorm", 114, nullptr, "KM\r\n"}, KeyCase{"RemoteOff", 112, nullptr, "KRD\r\n"},
                    KeyCase{"EncoderUp", 104, "lineUp", "SV+\r\n"},
                    KeyCase{"EncoderDown", 104, "lineDown", "SV-\r\n"},
                    KeyCase{"PlusMarginUp", 119, "lineUp", "SB+\r\n"},
                    KeyCase{"PlusMarginDown", 119, "lineDown", "SB-\r\n"},
                    KeyCase{"MinusMarginUp", 120, "lineUp", "SD+\r\n"},
                    KeyCase{"MinusMarginDown", 120, "lineDown", "SD-\r\n"},
                    KeyCase{"SelectVoltageLimit", 101, nullptr, ""},
                    KeyCase{"SelectCurrentLimit", 102, nullptr, ""}, KeyCase{"SelectPowerLimit", 103, nullptr, ""},
                    KeyCase{"BackToOutputVoltage", 121, nullptr, ""}, KeyCase{"Enter", 106, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ClearAndLockHaveNoAction) {
    GoRemote();
    for (int id : {107, 111}) {
        EnableWindow(Item(id), true);
        Click(id);
    }
    EXPECT_EQ(port.TakeSent(), "");
}

TEST_F(PanelTest, SteppersReportNothingButTheirArrows) {
    GoRemote();
    for (int id : {104, 119, 120})
        for (int code = SB_LINEDOWN + 1; code <= 8; ++code) panel.EvCommand(code, id);
    EXPECT_EQ(port.TakeSent(), "");
}

using Selection = std::tuple<std::int16_t, std::int16_t, std::int16_t>;

struct SelectCase {
    const char* name;
    int key;
    Selection after;
};

class SelectionKeys : public PanelTestWithParam<SelectCase> {};

TEST_P(SelectionKeys, WriteAllThreeFlags) {
    const SelectCase& c = GetParam();
    GoRemote();
    panel.SelU = panel.SelI = panel.SelP = 1;
    Click(c.key);
    EXPECT_EQ(Selection(panel.SelU, panel.SelI, panel.SelP), c.after);
}

INSTANTIATE_TEST_SUITE_P(Panel, SelectionKeys,
                         testing::Values(SelectCase{"U", 101, {1, 0, 0}}, SelectCase{"I", 102, {0, 1, 0}},
                                         SelectCase{"P", 103, {0, 0, 1}}, SelectCase{"SecondU", 121, {0, 0, 0}},
                                         SelectCase{"Ent", 106, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EncoderCase {
    const char* name;
    std::vector<int> keys;
    const char* up;
    const char* down;
};

class Encoder : public PanelTestWithParam<EncoderCase> {};

TEST_P(Encoder, StepsTheSelectedValue) {
    const EncoderCase& c = GetParam();
    GoRemote();
    for (int key : c.keys) Click(key);
    ClickArrow(104, "lineUp");
    EXPECT_EQ(port.TakeSent(), c.up);
    ClickArrow(104, "lineDown");
    EXPECT_EQ(port.TakeSent(), c.down);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, Encoder,
    testing::Values(EncoderCase{"OutputVoltage", {}, "SV+\r\n", "SV-\r\n"},
                    EncoderCase{"VoltageLimit", {101}, "SU+\r\n", "SU-\r\n"},
                    EncoderCase{"CurrentLimit", {102}, "SI+\r\n", "SI-\r\n"},
                    EncoderCase{"PowerLimit", {103}, "SP+\r\n", "SP-\r\n"},
                    EncoderCase{"CurrentAfterVoltage", {101, 102}, "SI+\r\n", "SI-\r\n"},
                    EncoderCase{"PowerAfterCurrent", {102, 103}, "SP+\r\n", "SP-\r\n"},
                    EncoderCase{"CurrentThenEnt", {102, 106}, "SV+\r\n", "SV-\r\n"},
                    EncoderCase{"CurrentThenSecondU", {102, 121}, "SV+\r\n", "SV-\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, RemoteKeyTogglesFromTheLastReportedState) {
    Click(112);
    EXPECT_EQ(port.TakeSent(), "KRE\r\n");
    Click(112);
    Click(112);
    EXPECT_EQ(port.TakeSent(), "KRE\r\nKRE\r\n");
    GoRemote();
    Click(112);
    EXPECT_EQ(port.TakeSent(), "KRD\r\n");
    Answer("F000000");
    port.TakeSent();
    Click(112);
    EXPECT_EQ(port.TakeSent(), "KRE\r\n");
}

TEST_F(PanelTest, COMPortKeyRunsTheSetupDialog) {
    Click(kComPortKey);
    EXPECT_EQ(tk.modalRuns, 1);
}

// ---- Typed setpoints

struct TypedCase {
    const char* name;
    int field;
    int key;
    const char* typed;
    const char* line;
};

class TypedSetpoints : public PanelTestWithParam<TypedCase> {};

TEST_P(TypedSetpoints, AreSentFromTheirField) {
    const TypedCase& c = GetParam();
    auto* field = qobject_cast<QLineEdit*>(Item(c.field));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, c.typed);
    ASSERT_EQ(field->text().toStdString(), c.typed);
    EXPECT_EQ(port.TakeSent(), "");
    Click(c.key);
    EXPECT_EQ(port.TakeSent(), c.line);
    EXPECT_EQ(field->text().toStdString(), c.typed);
    EXPECT_TRUE(tk.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Panel, TypedSetpoints,
                         testing::Values(TypedCase{"OutputVoltage", 123, 133, "5", "SV 05.00\r\n"},
                                         TypedCase{"VoltageLimitBound", 124, 129, "100", "SU 99\r\n"},
                                         TypedCase{"CurrentLimit", 125, 131, "0.5", "SI 0.50\r\n"},
                                         TypedCase{"PowerLimitBound", 126, 132, "301", "SP 300\r\n"},
                                         TypedCase{"EmptyIsZero", 126, 132, "", "SP 000\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ATypedValueThatIsNoNumberIsRefused) {
    SetWindowText(Item(123), "nan");
    Click(133);
    EXPECT_EQ(port.TakeSent(), "");
    ASSERT_EQ(tk.boxes.size(), 1u);
    EXPECT_EQ(tk.boxes[0].owner, &panel);
    EXPECT_EQ(tk.boxes[0].text, "Invalid value");
    EXPECT_EQ(tk.boxes[0].caption, " Input ");
    EXPECT_EQ(tk.boxes[0].style, MB_ICONEXCLAMATION);
}

}  // namespace
