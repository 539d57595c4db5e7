// "Setup Config" run by Qt itself: the user's buttons, keys and close box end
// the real modal loop, and the poll ticks go on while it runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "fakes/fake_port.h"
#include "fakes/working_dir.h"
#include "link/commio.h"
#include "panel/zeltrik.h"
#include "protocol/config.h"
#include "protocol/protocol.h"
#include "resources/panel_1001.h"
#include "resources/setup_1002.h"
#include "setup/config_dlg_data.h"
#include "setup/setcfg.h"
#include "toolkit/qt_services.h"

using namespace owl;

namespace {

constexpr int kPatienceMs = 5000;

// Works the modal dialog once Qt's modal loop shows it. A dialog that the act
// left open is ended after it, so that the test ends, and the flag says so.
// The looks end with owner, or with a failure at the deadline, so they neither
// spin on nor run an act after its test.
void WhenModal(const QObject& owner, std::function<void(QDialog*)> act, std::shared_ptr<bool> leftOpen,
               QDeadlineTimer deadline = QDeadlineTimer(kPatienceMs)) {
    QTimer::singleShot(0, &owner, [&owner, act, leftOpen, deadline] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) {
            if (!deadline.hasExpired()) {
                WhenModal(owner, act, leftOpen, deadline);
                return;
            }
            ADD_FAILURE() << "no modal dialog came";
            // One shown some other way still ends, and the test with it.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            return;
        }
        act(modal);
        QTimer::singleShot(0, &owner, [guard = QPointer<QDialog>(modal), leftOpen] {
            if (!guard || !guard->isVisible()) return;
            *leftOpen = true;
            guard->done(QDialog::Rejected);
        });
    });
}

QPushButton* Button(QWidget* modal, int id) { return qobject_cast<QPushButton*>(GetDlgItem(modal, id)); }

// Keys go where the user's would: to the control that has the focus.
void Press(QDialog* modal, Qt::Key key) { QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, key); }

class RealSetup : public ::testing::Test {
protected:
    RealSetup() : previous_(&Toolkit()) {
        SetToolkit(&qt_);
        panel_.Create();
        panel_.Show(true);
    }
    ~RealSetup() override {
        panel_.Destroy();
        ClosePort(Com2);
        SetToolkit(previous_);
    }

    WorkingDir dir_{"zeltrik-setup-modal-"};
    QObject modalWatch_;  // what WhenModal's looks are tied to
    FakePort port_;
    COMMIO Com2{port_, qt_};
    ConfigRecord ConfigData;
    CfgDialogData ConfigDlgData;
    supply::SupplySession session_{Com2};
    CalcDialog panel_{nullptr, kPanelResourceId, session_, ConfigData, ConfigDlgData};

private:
    ToolkitServices* previous_;
    QtToolkitServices qt_;
};

struct Ending {
    const char* name;
    void (*act)(QDialog* modal);
    int result;
};

const Ending kEndings[] = {
    {"OkButton", [](QDialog* m) { QTest::mouseClick(Button(m, IDOK), Qt::LeftButton); }, IDOK},
    {"CancelButton", [](QDialog* m) { QTest::mouseClick(Button(m, IDCANCEL), Qt::LeftButton); }, IDCANCEL},
    {"Escape", [](QDialog* m) { Press(m, Qt::Key_Escape); }, IDCANCEL},
    {"CloseBox", [](QDialog* m) { m->close(); }, IDCANCEL},
    {"EnterPressesOk", [](QDialog* m) { Press(m, Qt::Key_Return); }, IDOK},
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class SetupEnding : public RealSetup, public ::testing::WithParamInterface<Ending> {};

// The choice reaches the record only through OK.
TEST_P(SetupEnding, GivesItsResultAndStoresTheChoiceOnlyOnOk) {
    const Ending& e = GetParam();
    CfgDialog dialog(&panel_, kSetupResourceId);
    std::int16_t choice[2] = {-7, -7};
    dialog.CfgPtr = choice;
    dialog.SetTransferBuffer(&ConfigDlgData);
    const auto leftOpen = std::make_shared<bool>(false);
    WhenModal(
        modalWatch_,
        [&e](QDialog* modal) {
            qobject_cast<QComboBox*>(GetDlgItem(modal, kIdSetupPortList))->setCurrentIndex(2);
            e.act(modal);
        },
        leftOpen);

    EXPECT_EQ(dialog.Execute(), e.result);
    EXPECT_FALSE(*leftOpen);

    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_EQ(choice[0], e.result == IDOK ? 2 : -7);
    EXPECT_EQ(ConfigDlgData.ComPortList.GetSelIndex(), e.result == IDOK ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(RealModal, SetupEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole query lines, one a tick, and how many.
std::size_t QueryLines(const std::string& sent) {
    std::size_t lines = 0;
    for (std::size_t at = 0, end; (end = sent.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines) {
        EXPECT_NE(std::find(protocol::kQueries.begin(), protocol::kQueries.end(), sent.substr(at, end - at)),
                  protocol::kQueries.end())
            << sent;
    }
    return lines;
}

// The poll timer is stopped only after OK, so the queries go on meanwhile.
TEST_F(RealSetup, PollQueriesGoOutWhileTheDialogIsOpen) {
    ASSERT_EQ(OpenPortByIndex(Com2, ConfigData[0]).code, kOpenOk);
    ASSERT_NE(SetTimer(panel_.GetHandle(), kPollTimerId, 10, nullptr), 0u);
    std::string sentWhileOpen;
    const auto leftOpen = std::make_shared<bool>(false);
    WhenModal(
        modalWatch_,
        [&](QDialog* modal) {
            port_.TakeSent();
            const QDeadlineTimer deadline(kPatienceMs);
            while (std::count(sentWhileOpen.begin(), sentWhileOpen.end(), '\n') < 3 && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
                sentWhileOpen += port_.TakeSent();
            }
            QTest::mouseClick(Button(modal, IDCANCEL), Qt::LeftButton);
        },
        leftOpen);

    QTest::mouseClick(GetDlgItem(panel_.GetHandle(), kIdKeyComPort), Qt::LeftButton);

    EXPECT_FALSE(*leftOpen);
    EXPECT_GE(QueryLines(sentWhileOpen), 3u);
}

// A key that opens a modal loop, clicked in the pass of the pump in which a
// poll tick came due ahead of it.
struct OpenedInPass {
    const char* name;
    int key;
    bool portOpen;  // closed: the key's send fails at once and shows its box
};

void PrintTo(const OpenedInPass& o, std::ostream* os) { *os << o.name; }

class ModalInPass : public RealSetup, public ::testing::WithParamInterface<OpenedInPass> {};

TEST_P(ModalInPass, PollQueriesGoOnInsideTheModalLoop) {
    constexpr int kTickMs = 2;
    const OpenedInPass& o = GetParam();
    if (o.portOpen) {
        ASSERT_EQ(OpenPortByIndex(Com2, ConfigData[0]).code, kOpenOk);
    }
    std::string sentWhileOpen;
    const auto leftOpen = std::make_shared<bool>(false);
    WhenModal(
        modalWatch_,
        [&](QDialog* modal) {
            // The queries need a port.
            if (Com2.CommId < 0) {
                EXPECT_EQ(OpenPortByIndex(Com2, ConfigData[0]).code, kOpenOk);
            }
            port_.TakeSent();
            const QDeadlineTimer deadline(kPatienceMs);
            while (std::count(sentWhileOpen.begin(), sentWhileOpen.end(), '\n') < 3 && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
                sentWhileOpen += port_.TakeSent();
            }
            modal->close();
        },
        leftOpen);
    ASSERT_NE(SetTimer(panel_.GetHandle(), kPollTimerId, kTickMs, nullptr), 0u);
    QTimer::singleShot(3 * kTickMs, &modalWatch_,
                       [this, key = o.key] { QTest::mouseClick(GetDlgItem(panel_.GetHandle(), key), Qt::LeftButton); });
    // Both are due when the pump looks; the tick is the earlier.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * kTickMs));
    Toolkit().PumpMessages(0);

    EXPECT_FALSE(*leftOpen);
    EXPECT_GE(QueryLines(sentWhileOpen), 3u) << sentWhileOpen;
}

INSTANTIATE_TEST_SUITE_P(RealModal, ModalInPass,
                         ::testing::Values(OpenedInPass{"SetupDialog", kIdKeyComPort, true},
                                           OpenedInPass{"TxCharErrorBox", kIdKeyRemote, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
