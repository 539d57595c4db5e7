// A lost port is tried again every 2 s without a box, and the poll goes on
// when it opens: the panel over the scripted port, in the program's rhythm of
// a tick and a check every 100 ms on the port's clock.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/modal_deadline.h"
#include "fakes/working_dir.h"
#include "panel/open_failure_box.h"
#include "panel/panel_fixture.h"
#include "protocol/config.h"
#include "reconnect/reconnect.h"
#include "reconnect/reconnect_timer.h"
#include "resources/panel_1001.h"
#include "resources/setup_1002.h"
#include "toolkit/qt_services.h"

using namespace owl;

namespace {

constexpr std::uint32_t kStepMs = 100;
const std::string kReply = "V12.34A1.500W018.5";

class ReconnectTest : public PanelTest {
protected:
    void RunFor(std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms; t += kStepMs) {
            port.now += kStepMs;
            const std::size_t opensBefore = port.opens.size();
            Tick();
            reconnect.Check();
            if (port.opens.size() > opensBefore) tries.push_back(port.now);
        }
    }
    // A box's own loop, as the program's ticks and checks run in it, until
    // the box is closed or the time is up.
    void RunWhileOpen(std::uint32_t ms) {
        for (std::uint32_t t = 0; t < ms && tk.BoxStillOpen(); t += kStepMs) RunFor(kStepMs);
    }
    // The port that the next tries open stays away until Return(name).
    void Away(const char* name) { port.openResult[name] = IE_BADID; }
    void Return(const char* name) { port.openResult.erase(name); }

    std::vector<std::string> TriedNames() const {
        std::vector<std::string> names;
        for (const FakePort::Open& open : port.opens) names.push_back(open.name);
        return names;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& box : tk.boxes) texts.push_back(box.text);
        return texts;
    }

    std::ostringstream log;
    Reconnect reconnect{session, ConfigData, tk, log};
    std::vector<std::uint32_t> tries;  // the clock at each open

private:
    WorkingDir dir_{"zeltrik-reconnect-"};
};

TEST_F(ReconnectTest, LostPortFailsAtOnceIsTriedEveryTwoSecondsSilentlyAndThePollGoesOn) {
    Answer(kReply);
    ASSERT_TRUE(Enabled(kIdLampOnline));
    port.gone = true;
    Away("COM2");
    port.transmitIds.clear();
    port.opens.clear();

    Tick();
    EXPECT_EQ(port.transmitIds.size(), 1u) << "a send to a gone device waited";
    RunFor(6000);
    EXPECT_FALSE(Enabled(kIdLampOnline));
    port.gone = false;
    Return("COM2");
    RunFor(2000);
    port.TakeSent();
    // The offline count running on may clear one cycle's text.
    Answer(kReply);
    Answer(kReply);

    EXPECT_TRUE(Enabled(kIdLampOnline));
    EXPECT_NE(port.TakeSent().find("V\r\n"), std::string::npos);
    ASSERT_EQ(tries.size(), 3u);
    for (std::size_t i = 1; i < tries.size(); ++i) EXPECT_EQ(tries[i] - tries[i - 1], 2000u);
    EXPECT_EQ(TriedNames(), (std::vector<std::string>{"COM2", "COM2", "COM2"}));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTxErrorText});
    EXPECT_EQ(log.str(), "zeltrik: COM2 is not open; trying it every 2 s\nzeltrik: COM2 is open again\n");
}

// Back on the port before the offline display: what the supply said on the
// old one is no reading any more, its status least of all.
TEST_F(ReconnectTest, AReopenedPortStartsWithNoStatusAndNoReadingFromTheSupply) {
    Answer("V12.00\r\nF100010\r\n");
    ASSERT_TRUE(session.Current().status);
    ASSERT_TRUE(session.Expected().output);
    port.gone = true;
    Away("COM2");
    reconnect.Check();
    port.gone = false;
    Return("COM2");
    port.now += kReconnectEveryMs;
    reconnect.Check();
    ASSERT_EQ(log.str(), "zeltrik: COM2 is not open; trying it every 2 s\nzeltrik: COM2 is open again\n");

    EXPECT_FALSE(session.Current().status);
    EXPECT_FALSE(session.Expected().output) << "no status has come on the new port";
    EXPECT_FALSE(session.Current()[kVoltage].fromSupply);
}

TEST_F(ReconnectTest, EachReopenOfALostPortIsReportedOnce) {
    int reopened = 0;
    reconnect.OnReopened([&] { ++reopened; });
    Answer(kReply);
    RunFor(3000);
    EXPECT_EQ(reopened, 0) << "a port that works was not lost";
    for (int loss = 1; loss <= 2; ++loss) {
        port.gone = true;
        Away("COM2");
        RunFor(5000);
        EXPECT_EQ(reopened, loss - 1) << "the failed tries count nothing";
        port.gone = false;
        Return("COM2");
        RunFor(3000);
        EXPECT_EQ(reopened, loss);
    }
}

TEST_F(ReconnectTest, StartUpOpenThatFailedShowsItsBoxThenIsTriedUntilThePortComes) {
    ClosePort(Com2);
    Away("COM2");
    ShowOpenFailure(OpenPortByIndex(Com2, ConfigData[0]), nullptr);
    port.opens.clear();

    RunFor(4000);
    EXPECT_EQ(tries.size(), 1u);
    Return("COM2");
    RunFor(2000);

    EXPECT_GE(Com2.CommId, 0);
    EXPECT_EQ(tries.size(), 2u);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Open Com2 Fail !", kTxErrorText}));
    EXPECT_EQ(log.str(), "zeltrik: COM2 is not open; trying it every 2 s\nzeltrik: COM2 is open again\n");
}

TEST_F(ReconnectTest, OkInSetupMovesTheTriesToTheChosenPort) {
    port.gone = true;
    Away("COM2");
    Away("COM3");
    RunFor(3000);
    ASSERT_EQ(TriedNames().back(), "COM2");
    tk.answerModal = [](TDialog& dialog) {
        qobject_cast<QComboBox*>(GetDlgItem(dialog.GetHandle(), kIdSetupPortList))->setCurrentIndex(2);
        dialog.EvCommand(BN_CLICKED, IDOK);
    };
    Click(kIdKeyComPort);
    ASSERT_EQ(TriedNames().back(), "COM3");
    port.gone = false;  // went with the COM2 that Setup closed
    tries.clear();

    RunFor(2000);
    Return("COM3");
    RunFor(2000);

    EXPECT_EQ(TriedNames().back(), "COM3");
    EXPECT_EQ(tries.size(), 2u);
    EXPECT_GE(Com2.CommId, 0);
    EXPECT_EQ(log.str(), "zeltrik: COM2 is not open; trying it every 2 s\nzeltrik: COM3 is open again\n");
}

TEST_F(ReconnectTest, LiveLineThatDoesNotAnswerIsNeverReopened) {
    RunFor(10000);

    EXPECT_TRUE(tries.empty());
    EXPECT_FALSE(reconnect.Retrying());
    EXPECT_EQ(log.str(), "");
}

TEST_F(ReconnectTest, TheFailedSendBoxOfALostPortClosesWhenThePortIsBackAndThePollGoesOn) {
    Answer(kReply);
    port.gone = true;
    Away("COM2");
    std::uint32_t shownAt = 0;
    tk.whileBoxOpen = [&](const RecordedBox&) {
        shownAt = port.now;
        RunFor(3000);
        port.gone = false;
        Return("COM2");
        RunWhileOpen(10000);
    };

    Tick();
    const std::uint32_t closedAt = port.now;
    port.TakeSent();
    Answer(kReply);
    Answer(kReply);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTxErrorText});
    ASSERT_EQ(tk.closedBoxes.size(), 1u);
    EXPECT_EQ(tk.closedBoxes[0].caption, kTxErrorCaption);
    EXPECT_LE(closedAt - shownAt, 3000 + kReconnectEveryMs);
    EXPECT_TRUE(Enabled(kIdLampOnline));
    EXPECT_NE(port.TakeSent().find("V\r\n"), std::string::npos);
}

// A real box on the Qt services, with the reconnect's checks running in its
// loop on a moved clock; the deadline ends a box that stays up.
TEST_F(ReconnectTest, ARealFailedSendBoxClosesWhenThePortIsBack) {
    QtToolkitServices qt;
    SetToolkit(&qt);
    Reconnect onQt{session, ConfigData, qt, log};
    port.gone = true;
    Away("COM2");
    QTimer checks;
    QObject::connect(&checks, &QTimer::timeout, [&] {
        port.now += kStepMs;
        if (port.now > 3000) {
            port.gone = false;
            Return("COM2");
        }
        onQt.Check();
    });
    checks.start(1);
    const ModalDeadline deadline(5000);

    Tick();
    SetToolkit(&tk);

    EXPECT_FALSE(deadline.Passed());
    EXPECT_GE(Com2.CommId, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(log.str(), "zeltrik: COM2 is not open; trying it every 2 s\nzeltrik: COM2 is open again\n");
}

// Only the failed-send box goes when the port is back.
struct OpenBoxCase {
    const char* name;
    const char* text;
    const char* caption;
    bool closes;
};

void PrintTo(const OpenBoxCase& c, std::ostream* os) { *os << c.name; }

class BoxOpenAsThePortReturns : public ReconnectTest, public testing::WithParamInterface<OpenBoxCase> {};

TEST_P(BoxOpenAsThePortReturns, ClosesOnlyIfItIsTheFailedSendBox) {
    port.gone = true;
    Away("COM2");
    RunFor(2100);
    ASSERT_TRUE(reconnect.Retrying());
    port.gone = false;
    Return("COM2");
    tk.whileBoxOpen = [&](const RecordedBox&) { RunWhileOpen(3000); };

    tk.MessageBox(&panel, GetParam().text, GetParam().caption, MB_ICONEXCLAMATION);

    EXPECT_FALSE(reconnect.Retrying());
    EXPECT_EQ(tk.closedBoxes.size(), GetParam().closes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Reconnect, BoxOpenAsThePortReturns,
    testing::Values(OpenBoxCase{"FailedSend", kTxErrorText, kTxErrorCaption, true},
                    OpenBoxCase{"PortOpen", "Open Com2 Fail !", "Open Rs232 COM Port", false},
                    OpenBoxCase{"SameTextOtherCaption", kTxErrorText, "Open Rs232 COM Port", false},
                    OpenBoxCase{"SameCaptionOtherText", "Open Com2 Fail !", kTxErrorCaption, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What holds the tries back while it lasts.
struct HoldCase {
    const char* name;
    void (*hold)(FakeToolkit& tk, COMMIO& channel);
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldBack : public ReconnectTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(HeldBack, NoTryMeanwhile) {
    port.gone = true;
    RunFor(2100);
    ASSERT_FALSE(tries.empty());
    const std::size_t triesBefore = tries.size();
    GetParam().hold(tk, Com2);

    RunFor(4000);

    EXPECT_EQ(tries.size(), triesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Reconnect, HeldBack,
    testing::Values(HoldCase{"ASendIsGoingOn", [](FakeToolkit&, COMMIO& channel) { channel.InTXString = 1; }},
                    HoldCase{"TheQuitIsPosted", [](FakeToolkit& tk, COMMIO&) { tk.quitPosted = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A working port must not wake the program: the timer runs only between a
// loss, seen after a cycle, and the port's return.
TEST_F(ReconnectTest, TheTimerRunsOnlyWhileAPortIsTried) {
    Answer(kReply);
    std::ostringstream timerLog;
    ReconnectTimer timer(session, ConfigData, tk, timerLog);
    timer.AfterCycle();
    EXPECT_FALSE(timer.Running());

    port.gone = true;
    Away("COM2");
    timer.AfterCycle();
    EXPECT_TRUE(timer.Running());
    port.gone = false;
    Return("COM2");
    timer.AfterCycle();

    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timerLog.str(), "zeltrik: COM2 is not open; trying it every 2 s\nzeltrik: COM2 is open again\n");
}

// The timer exists before the start-up open is made.
TEST_F(ReconnectTest, TheTimersFirstCheckComesAfterTheStartUpOpen) {
    for (const bool opens : {true, false}) {
        ClosePort(Com2);
        if (!opens) Away("COM2");
        std::ostringstream timerLog;
        ReconnectTimer timer(session, ConfigData, tk, timerLog);
        ShowOpenFailure(OpenPortByIndex(Com2, ConfigData[0]), nullptr);

        // The first check stops the timer of a port that opened and logs the loss of one that did not.
        EXPECT_TRUE(QTest::qWaitFor([&] { return opens ? !timer.Running() : !timerLog.str().empty(); }, 5000))
            << "opens " << opens;
        EXPECT_EQ(timer.Running(), !opens) << "opens " << opens;
        EXPECT_EQ(timerLog.str(), opens ? "" : "zeltrik: COM2 is not open; trying it every 2 s\n") << "opens " << opens;
    }
}

}  // namespace
