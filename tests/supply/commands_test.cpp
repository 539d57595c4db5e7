// Commands and their outcomes: who asked is told what became of it; the
// panel's keys go first and are never lost; every other origin waits in a
// queue of its own, served in turn.
#include "session_fixture.h"

namespace {

using CommandsTest = SessionTest;

TEST_F(CommandsTest, OutcomesReachTheirOrigin) {
    session.SetOutput(true, kClientA, Log("output"));
    ClosePort(Com2);
    session.Press(supply::Key::Save, supply::kPanelKey, Log("save"));
    OpenPortByIndex(Com2, 1);
    port.refuseForever = true;
    port.clockStep = 1000;
    session.SetPowerLimit(100, kClientA, Log("power"));
    Tick();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"output: refused: the supply has not reported its output state",
                                                  "save: failed: no port is open",
                                                  "power: failed: the port took no byte for 30 s"}));
}

TEST_F(CommandsTest, AKeyPressedDuringASendGoesOutRightAfterIt) {
    // The pump runs before each byte: the click comes while the query goes out.
    tk.Script([this] { session.Press(supply::Key::Output, supply::kPanelKey, Log("key")); });
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\nKO\r\n");
    EXPECT_EQ(outcomes, std::vector<std::string>{"key: ok"});
}

TEST_F(CommandsTest, KeysPressedDuringASendKeepTheirOrder) {
    tk.Script([this] {
        session.Press(supply::Key::Fine, supply::kPanelKey);
        session.SetTyped(setpoint::Kind::VoltageLimit, "12", supply::kTypedField);
    });
    session.Press(supply::Key::Norm, supply::kPanelKey);
    EXPECT_EQ(port.TakeSent(), "KN\r\nKF\r\nSU 12\r\n");
}

TEST_F(CommandsTest, TwoClientsAreServedInTurnOneLineATick) {
    for (int i = 0; i < 3; ++i) session.Press(supply::Key::Norm, kClientA);
    session.Press(supply::Key::Fine, kClientB);
    session.Press(supply::Key::Save, kClientB);
    Tick(6);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"KN", "KF", "KN", "EEP", "KN"}));
}

TEST_F(CommandsTest, AForgottenClientsWaitingLinesNeverGoOut) {
    session.Press(supply::Key::Norm, kClientA, Log("a"));
    session.Press(supply::Key::Fine, kClientA, Log("a"));
    session.Press(supply::Key::Save, kClientB);
    session.Forget(kClientA);
    Tick(4);
    EXPECT_EQ(Commands(), std::vector<std::string>{"EEP"});
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(CommandsTest, ALineWaitingAtTheEndingNeverGoesOutNotEvenFromATickResumedAfterIt) {
    session.Press(supply::Key::Norm, kClientA);
    // "Exit" comes while the tick's query goes out.
    tk.Script([this] { session.Ending(); });
    Tick();
    Tick(3);
    EXPECT_TRUE(Commands().empty());
    // What a tool asks for while the program ends goes only when sent now.
    session.Press(supply::Key::Output, supply::Origin{supply::OriginKind::Sequence});
    Tick(2);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(session.SendWaitingNow(supply::Origin{supply::OriginKind::Sequence}, 1000));
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
}

TEST_F(CommandsTest, NothingGoesOutOnceClosed) {
    session.Close();
    session.Press(supply::Key::Norm, supply::kPanelKey, Log("key"));
    Tick(2);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(outcomes, std::vector<std::string>{"key: refused: the program is ending"});
}

TEST_F(CommandsTest, EveryLineThatWentOutIsToldWithItsOrigin) {
    std::vector<std::string> told;
    session.OnSent([&](const supply::Origin& origin, const std::string& line) {
        told.push_back(std::to_string(static_cast<int>(origin.kind)) + " " + line);
    });
    session.SetTyped(setpoint::Kind::CurrentLimit, "1.5", supply::kTypedField);
    session.SetOutputVoltage(2.5, kClientA);
    Tick();
    EXPECT_EQ(told, (std::vector<std::string>{"1 SI 1.50", "3 SV 02.50"}));
}

}  // namespace
